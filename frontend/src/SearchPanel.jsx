import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { MagnifierIcon, CrossIcon, MagnifierMinusIcon } from './icons.jsx';
import { ResultList } from './ResultList.jsx';
import { UpdateNotice } from './UpdateNotice.jsx';
import { useShadowOnlyWhereSeen } from './useShadowOnlyWhereSeen.js';
import { warmUpRows } from './warmUpRows.jsx';
import panelSheet from './panel.css?inline';

const FOLDER_SYMBOL = '\u{1F4C1}';

export function SearchPanel({ store }) {
  const [state, setState] = useState(store.state);
  const inputRef = useRef(null);
  const listRef = useRef(null);
  const boxRef = useRef(null);
  const lastPointer = useRef(null);
  useShadowOnlyWhereSeen(boxRef);

  // At once on mount, not after the first frame: the page loads hidden, where
  // no frame comes for a while, and the window may be shown and typed into as
  // soon as the page has loaded; the field must hold the focus by then.
  useLayoutEffect(() => {
    const unsubscribe = store.subscribe(setState);
    inputRef.current.focus();
    store.start();
    const warmUp = setTimeout(() => warmUpRows(boxRef.current), 0);
    return () => {
      clearTimeout(warmUp);
      unsubscribe();
    };
  }, [store]);

  useLayoutEffect(() => {
    listRef.current?.querySelector('.item-active')?.scrollIntoView({ block: 'nearest' });
  }, [state.revealRequest]);

  // Scrolling the list, or new rows arriving, under a resting pointer makes the
  // view report the pointer again at the same spot; only a real move may take
  // the highlight away from the keyboard.
  const onRowPointer = (index, event) => {
    const at = `${event.screenX},${event.screenY}`;
    if (at === lastPointer.current) return;
    lastPointer.current = at;
    store.hoverRow(index);
  };

  const clearQuery = () => {
    store.editQuery('');
    inputRef.current.focus();
  };

  const { query, folder, results, resultCount, activeIndex, loading, inputFocused, updateInfo } = state;

  return (
    <>
      <style>{panelSheet}</style>
      <div class="root">
        <div class="glass-box" ref={boxRef}>
          <div class="glass-layer-1" />
          <div class="glass-layer-2" />
          <div class="glass-specular" />
          {updateInfo ? (
            <UpdateNotice storeUrl={updateInfo.storeUrl} />
          ) : (
            <>
              <div class={inputFocused ? 'bar bar-focused' : 'bar'}>
                <div class="search-icon-wrap">{loading ? <div class="spinner" /> : <MagnifierIcon />}</div>
                <input
                  ref={inputRef}
                  class="input"
                  type="text"
                  value={query}
                  placeholder="Search by name, keyword ..."
                  spellcheck={false}
                  autocomplete="off"
                  onInput={(event) => store.editQuery(event.currentTarget.value)}
                  onKeyDown={(event) => {
                    // Keys that finish an input-method composition belong to it.
                    if (!event.isComposing) store.pressKey(event.key);
                  }}
                  onFocus={() => store.setInputFocused(true)}
                  onBlur={() => store.setInputFocused(false)}
                />
                {query !== '' && (
                  <button class="clear-btn" type="button" aria-label="Clear search" onClick={clearQuery}>
                    <CrossIcon />
                  </button>
                )}
                <button class="folder-btn" type="button" title={folder || undefined} onClick={() => store.chooseFolder()}>
                  <span class="folder-label">{folder ? `${FOLDER_SYMBOL} ${folder}` : 'Select Folder'}</span>
                </button>
                {folder !== '' && (
                  <button class="folder-btn" type="button" onClick={() => store.clearFolder()}>
                    Clear
                  </button>
                )}
              </div>
              {resultCount > 0 && (
                <ResultList
                  results={results}
                  resultCount={resultCount}
                  query={query}
                  activeIndex={activeIndex}
                  listRef={listRef}
                  onRowPointer={onRowPointer}
                  onOpen={(index) => store.openRow(index)}
                />
              )}
              {query !== '' && resultCount === 0 && !loading && (
                <div class="empty-state">
                  <div class="empty-icon">
                    <MagnifierMinusIcon />
                  </div>
                  <div class="empty-text">Not found</div>
                  <div class="empty-sub">Please try another keyword</div>
                </div>
              )}
            </>
          )}
        </div>
      </div>
    </>
  );
}
