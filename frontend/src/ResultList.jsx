import { ResultRow } from './ResultRow.jsx';

const ignore = () => {};

// The results block: a divider, the "FILES" header with the count of every
// result, and the drawn rows.
export function ResultList({ results, resultCount, query, activeIndex, listRef, onRowPointer = ignore, onOpen = ignore }) {
  return (
    <div class="results">
      <div class="results-divider" />
      <div class="section-label">
        FILES<span class="count-badge">{resultCount}</span>
      </div>
      <div class="results-list" ref={listRef}>
        {results.map((result, index) => (
          <ResultRow
            key={result.path}
            result={result}
            query={query}
            active={index === activeIndex}
            onPointer={(event) => onRowPointer(index, event)}
            onOpen={() => onOpen(index)}
          />
        ))}
      </div>
    </div>
  );
}
