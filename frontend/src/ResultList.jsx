import { useEffect, useState } from 'preact/hooks';
import { exactPath } from './exactPath.js';
import { ResultRow } from './ResultRow.jsx';

const ignore = () => {};

// More rows than the list's view can show at once.
export const FIRST_FRAME_ROWS = 10;

// A new list's first frame draws only the rows that can be in view, and a
// stand-in of the same height for the others, which follow right after that
// frame is painted: the rows the user sees do not wait for the ones below.
// A highlight moved past the first rows meanwhile draws them all at once.
function useRowsToDraw(results, activeIndex, drawAllAtOnce) {
  const [wholeList, setWholeList] = useState(null);
  const fitsFirstFrame = results.length <= FIRST_FRAME_ROWS;
  // Effects run after the next frame has been painted.
  useEffect(() => {
    if (!fitsFirstFrame) setWholeList(results);
  }, [results, fitsFirstFrame]);
  if (fitsFirstFrame || drawAllAtOnce || wholeList === results || activeIndex >= FIRST_FRAME_ROWS) {
    return results.length;
  }
  return FIRST_FRAME_ROWS;
}

// Counts as the panel's English text writes them: 17,040.
const counted = (count) => count.toLocaleString('en-US');

// The results block: a divider, the "FILES" header with the count of every
// result, and the drawn rows; below the last of them, where the count is
// larger, a line that says so, so nobody scrolls looking for more rows.
export function ResultList({
  results,
  resultCount,
  query,
  home = '',
  activeIndex,
  listRef,
  onRowPointer = ignore,
  onOpen = ignore,
  drawAllAtOnce = false,
}) {
  const drawn = useRowsToDraw(results, activeIndex, drawAllAtOnce);
  return (
    <div class="results">
      <div class="results-divider" />
      <div class="section-label">
        FILES<span class="count-badge">{resultCount}</span>
      </div>
      <div class="results-list" ref={listRef}>
        {results.slice(0, drawn).map((result, index) => (
          <ResultRow
            key={exactPath(result)}
            result={result}
            query={query}
            home={home}
            active={index === activeIndex}
            onPointer={(event) => onRowPointer(index, event)}
            onOpen={(event) => onOpen(index, event)}
          />
        ))}
        {drawn < results.length && <div class="rows-to-come" style={{ '--rows': results.length - drawn }} />}
        {resultCount > results.length && (
          <div class="more-than-drawn">
            {`${counted(results.length)} of ${counted(resultCount)} \u2014 type more to narrow`}
          </div>
        )}
      </div>
    </div>
  );
}
