import { fileIcon } from './fileIcon.js';
import { MatchHighlight } from './MatchHighlight.jsx';

const KEY_HINT = '\u21b5 reveal \u00b7 Ctrl+\u21b5 open';

export function ResultRow({ result, query, active, onPointer, onOpen }) {
  return (
    <div
      class={active ? 'item item-active' : 'item'}
      onMouseMove={onPointer}
      onMouseEnter={onPointer}
      onClick={onOpen}
    >
      <div class="file-icon-wrap">
        <span class="file-icon">{fileIcon(result.name)}</span>
      </div>
      <div class="file-info">
        <div class="file-name">
          <MatchHighlight text={result.name} query={query} />
        </div>
        {result.snippet ? (
          <div class="file-snippet">
            <MatchHighlight text={result.snippet} query={query} />
          </div>
        ) : (
          <div class="file-path">{result.dir}</div>
        )}
      </div>
      <span class="item-hint">{KEY_HINT}</span>
      <span class="item-arrow" />
    </div>
  );
}
