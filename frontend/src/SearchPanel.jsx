import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { MagnifierIcon, CrossIcon, GearIcon } from './icons.jsx';
import { ResultList } from './ResultList.jsx';
import { SettingsView } from './SettingsView.jsx';
import { rowsInView } from './rowsInView.js';
import { SearchMessage } from './SearchMessage.jsx';
import { shownPath } from './shownPath.js';
import { UpdateNotice } from './UpdateNotice.jsx';
import { usePanelShape } from './usePanelShape.js';
import { warmUpRows } from './warmUpRows.jsx';
import panelSheet from './panel.css?inline';

const FOLDER_SYMBOL = '\u{1F4C1}';
// What a query may say, in one line: the manual page has the rest.
const SYNTAX_HINT = 'words in any order \u00b7 "a phrase" \u00b7 -leave out \u00b7 ext:pdf \u00b7 in:folder \u00b7 type:image \u00b7 modified:week \u00b7 size:>10M \u00b7 re:regex';

export function SearchPanel({ store }) {
  const [state, setState] = useState(store.state);
  const inputRef = useRef(null);
  const listRef = useRef(null);
  const boxRef = useRef(null);
  const lastPointer = useRef(null);
  usePanelShape(boxRef);

  // At once on mount, not after the first frame: the page loads hidden, where
  // no frame comes for a while, and the window may be shown and typed into as
  // soon as the page has loaded; the field must hold the focus by then.
  useLayoutEffect(() => {
    const unsubscribe = store.subscribe(setState);
    inputRef.current.focus();
    store.start();
    const warmUp = setTimeout(() => warmUpRows(boxRef.current), 0);
    // Whenever the window gets the keyboard (shown, or back from the folder
    // dialog), typing goes to the field.
    const focusField = () => {
      lastPointer.current = null;
      if (!store.state.settingsOpen) inputRef.current?.focus();
      store.windowShown();
    };
    window.addEventListener('focus', focusField);
    return () => {
      clearTimeout(warmUp);
      window.removeEventListener('focus', focusField);
      unsubscribe();
    };
  }, [store]);

  // The highlighted row comes into view; on the last row, so does the line
  // below it that says how many hits have no row.
  useLayoutEffect(() => {
    const active = listRef.current?.querySelector('.item-active');
    active?.scrollIntoView({ block: 'nearest' });
    const more = active?.nextElementSibling;
    if (more?.classList.contains('more-than-drawn')) more.scrollIntoView({ block: 'nearest' });
  }, [state.revealRequest]);

  // Scrolling the list, or new rows arriving, under a resting pointer makes the
  // view report the pointer again at the same spot; only a real move may take
  // the highlight away from the keyboard. The first report after the window
  // is shown only says where the pointer rests: Page Down must not end on the
  // row under a pointer that never moved.
  const onRowPointer = (index, event) => {
    const at = `${event.screenX},${event.screenY}`;
    const before = lastPointer.current;
    lastPointer.current = at;
    if (before !== null && at !== before) store.hoverRow(index);
  };

  const onKeyDown = (event) => {
    // Keys that finish an input-method composition belong to it.
    if (event.isComposing) return;
    const field = event.currentTarget;
    const handled = store.pressKey(event.key, {
      ctrl: event.ctrlKey,
      shift: event.shiftKey,
      fieldHasSelection: field.selectionStart !== field.selectionEnd,
      rowsInView: rowsInView(listRef.current),
    });
    if (handled) event.preventDefault();
  };

  // A press anywhere but in the field leaves the keyboard focus in the field;
  // the settings view's controls take it.
  const keepFocusInField = (event) => {
    if (event.target !== inputRef.current && !event.target.closest?.('.settings')) event.preventDefault();
  };

  const closeSettings = () => {
    store.closeSettings();
    inputRef.current.focus();
  };

  const clearQuery = () => {
    store.editQuery('');
    inputRef.current.focus();
  };

  const {
    query,
    folder,
    results,
    resultCount,
    activeIndex,
    loading,
    answered,
    searchFailure,
    obstacle,
    home,
    inputFocused,
    updateInfo,
    notice,
    settingsOpen,
  } = state;

  return (
    <>
      <style>{panelSheet}</style>
      <div class="root" onMouseDown={keepFocusInField}>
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
                  onKeyDown={onKeyDown}
                  onFocus={() => store.setInputFocused(true)}
                  onBlur={() => store.setInputFocused(false)}
                />
                {query !== '' && (
                  <button class="clear-btn" type="button" aria-label="Clear search" onClick={clearQuery}>
                    <CrossIcon />
                  </button>
                )}
                <button
                  class="settings-open"
                  type="button"
                  aria-label="Search settings"
                  title="Search settings (Ctrl+,)"
                  onClick={() => store.openSettings()}
                >
                  <GearIcon />
                </button>
                <button class="folder-btn" type="button" title={folder || undefined} onClick={() => store.chooseFolder()}>
                  <span class="folder-label">{folder ? `${FOLDER_SYMBOL} ${shownPath(folder, home)}` : 'Select Folder'}</span>
                </button>
                {folder !== '' && (
                  <button class="folder-btn" type="button" onClick={() => store.clearFolder()}>
                    Clear
                  </button>
                )}
              </div>
              {settingsOpen && <SettingsView settings={store.settings} chosenFolder={folder} onClose={closeSettings} />}
              {!settingsOpen && query === '' && inputFocused && !notice && !obstacle && <div class="query-hint">{SYNTAX_HINT}</div>}
              {!settingsOpen && resultCount > 0 && (
                <ResultList
                  results={results}
                  resultCount={resultCount}
                  query={query}
                  home={home}
                  activeIndex={activeIndex}
                  listRef={listRef}
                  onRowPointer={onRowPointer}
                  onOpen={(index, event) => (event.ctrlKey ? store.openRow(index) : store.revealRow(index))}
                />
              )}
              {!settingsOpen && resultCount === 0 && (obstacle || (query !== '' && answered)) && (
                <SearchMessage
                  obstacle={obstacle}
                  searchFailure={searchFailure}
                  home={home}
                  onChooseFolder={() => store.chooseFolder()}
                  onClearFolder={() => store.clearFolder()}
                />
              )}
              {!settingsOpen && resultCount > 0 && obstacle?.kind === 'tool-missing' && (
                <div class="notice notice-failed" role="status" title={obstacle.subject}>
                  {`Names only: the search tool cannot be run (${obstacle.reason}), so no file's text was searched`}
                </div>
              )}
              {notice && (
                <div class={notice.failed ? 'notice notice-failed' : 'notice'} role="status" title={notice.text}>
                  {notice.text}
                </div>
              )}
            </>
          )}
        </div>
      </div>
    </>
  );
}
