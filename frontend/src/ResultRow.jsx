import { FileIcon } from './FileIcon.jsx';
import { MatchHighlight } from './MatchHighlight.jsx';
import { shownPath } from './shownPath.js';
import { lineMarks, nameMarks } from './queryWords.js';

const KEY_HINT = '\u21b5 reveal \u00b7 Ctrl+\u21b5 open';

// A row's second line is the file's folder; a content hit shows the text
// around its match there instead, and its folder beside its name.
export function ResultRow({ result, query, home, active, onPointer, onOpen }) {
  const folder = shownPath(result.dir, home);
  return (
    <div
      class={active ? 'item item-active' : 'item'}
      onMouseMove={onPointer}
      onMouseEnter={onPointer}
      onClick={onOpen}
    >
      <div class="file-icon-wrap">
        <FileIcon name={result.name} />
      </div>
      <div class="file-info">
        <div class="file-name">
          <MatchHighlight text={result.name} marks={nameMarks(result.name, query)} />
          {result.snippet && <span class="file-name-dir">{folder}</span>}
        </div>
        {result.snippet ? (
          <div class="file-snippet">
            <MatchHighlight text={result.snippet} marks={lineMarks(result.snippet, query)} />
          </div>
        ) : (
          <div class="file-path">{folder}</div>
        )}
      </div>
      <span class="item-hint">{KEY_HINT}</span>
      <span class="item-arrow" />
    </div>
  );
}
