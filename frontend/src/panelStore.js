import * as bridge from './bridge.js';
import { exactPath } from './exactPath.js';
import { checkForUpdate } from './versionCheck.js';

export const SEARCH_DELAY_MS = 300;
export const MAX_DRAWN_ROWS = 50;
// How long a confirmation stays; a failure stays until the user moves on.
export const CONFIRMATION_MS = 1200;

const isBlank = (text) => text.trim() === '';
const ignore = () => {};
const reasonOf = (error) => (error instanceof Error ? error.message : String(error));

// The search panel's state and everything that changes it. The view renders
// `state` and forwards the user's actions; answers of the bridge arrive here.
//
// Searches answer in the order they finish, not the order they were made, so
// each one carries a number and only the answer to the latest one counts.
// Starting a search stops the ones in flight, whose answers nobody waits for
// any more; emptying the field stops them all.
export class PanelStore {
  state = {
    query: '',
    folder: '',
    // Only the rows that are drawn are kept, with the count of all: a long
    // answer is let go as soon as it has arrived.
    results: [],
    resultCount: 0,
    activeIndex: 0,
    loading: false,
    inputFocused: false,
    updateInfo: null,
    // Bumped whenever the highlighted row should be scrolled into view.
    revealRequest: 0,
    // The panel's one line of news: { text, failed }, or null.
    notice: null,
  };

  #listeners = new Set();
  #delayTimer = null;
  #noticeTimer = null;
  #latestSearch = 0;
  // One abort controller for each search in flight.
  #searchesInFlight = new Set();
  // Set once the user picks or clears a folder: a stored setting that
  // arrives later is older than that choice.
  #folderChosen = false;

  subscribe(listener) {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  }

  start() {
    bridge.LoadConfig().then((text) => {
      if (this.#folderChosen) return;
      if (typeof text === 'string' && text !== '') this.#changeFolder(text);
    }, ignore);
    checkForUpdate().then((updateInfo) => {
      if (updateInfo && !this.state.updateInfo) this.#update({ updateInfo });
    });
    this.#applySearchRule();
  }

  editQuery(text) {
    this.#update({ query: text });
    this.#clearNotice();
    this.#applySearchRule();
  }

  setInputFocused(inputFocused) {
    this.#update({ inputFocused });
  }

  // A key pressed in the search field, with its modifiers, whether the field
  // has selected text and how many rows the list shows at once. Returns true
  // when the key did something of the panel's own that the field must not do
  // too; the arrows keep moving the caret as well.
  pressKey(key, { ctrl = false, shift = false, fieldHasSelection = false, rowsInView = 1 } = {}) {
    if (this.state.updateInfo) return false;
    switch (key) {
      case 'Escape':
        this.editQuery('');
        bridge.HideWindow().catch(ignore);
        return false;
      case 'Enter':
        if (!this.#highlighted()) {
          // Searches the default folders at once, whatever folder is chosen.
          this.#issueSearch(this.state.query);
          return false;
        }
        if (ctrl) this.openRow(this.state.activeIndex);
        else this.revealRow(this.state.activeIndex);
        return ctrl;
      case 'ArrowDown':
        this.#moveHighlight(+1);
        return false;
      case 'ArrowUp':
        this.#moveHighlight(-1);
        return false;
      case 'PageDown':
        this.#moveHighlight(+Math.max(rowsInView, 1));
        return true;
      case 'PageUp':
        this.#moveHighlight(-Math.max(rowsInView, 1));
        return true;
      case 'Home':
      case 'End':
        if (!ctrl) return false;
        this.#moveHighlight(key === 'Home' ? -Infinity : Infinity);
        return true;
      // The field is the panel's only place for keys: the focus stays there.
      case 'Tab':
        return true;
      case 'c':
      case 'C':
        if (!ctrl || !this.#highlighted()) return false;
        if (shift) {
          this.#copy(bridge.CopyFolderPath, 'Folder path copied');
          return true;
        }
        if (fieldHasSelection) return false;
        this.#copy(bridge.CopyPath, 'Path copied');
        return true;
      default:
        return false;
    }
  }

  chooseFolder() {
    bridge.SelectFolder().then((text) => {
      if (typeof text !== 'string' || text === '') return;
      this.#folderChosen = true;
      this.#changeFolder(text);
      this.#saveFolder(text);
    }, ignore);
  }

  clearFolder() {
    this.#folderChosen = true;
    this.#changeFolder('');
    this.#saveFolder('');
  }

  hoverRow(index) {
    if (index < this.state.results.length && index !== this.state.activeIndex) {
      this.#update({ activeIndex: index });
    }
  }

  revealRow(index) {
    const entry = this.state.results[index];
    if (!entry) return;
    bridge.OpenInFinder(exactPath(entry)).catch((error) => {
      this.#fail(`Could not show \u201c${entry.name}\u201d in a file manager: ${reasonOf(error)}`);
    });
  }

  // The native side hides the window once the application has started.
  openRow(index) {
    const entry = this.state.results[index];
    if (!entry) return;
    bridge.OpenFile(exactPath(entry)).catch((error) => {
      this.#fail(`Could not open \u201c${entry.name}\u201d: ${reasonOf(error)}`);
    });
  }

  #highlighted() {
    return this.state.results[this.state.activeIndex];
  }

  #copy(method, confirmation) {
    method(exactPath(this.#highlighted())).then(
      () => this.#tell(confirmation),
      (error) => this.#fail(`Could not copy the path: ${reasonOf(error)}`),
    );
  }

  #saveFolder(folder) {
    bridge.SaveConfig(folder).catch((error) => {
      this.#fail(`Could not save the folder: ${reasonOf(error)}`);
    });
  }

  #tell(text) {
    this.#showNotice({ text, failed: false });
    this.#noticeTimer = setTimeout(() => this.#clearNotice(), CONFIRMATION_MS);
  }

  #fail(text) {
    this.#showNotice({ text, failed: true });
  }

  #showNotice(notice) {
    clearTimeout(this.#noticeTimer);
    this.#update({ notice });
  }

  #clearNotice() {
    clearTimeout(this.#noticeTimer);
    if (this.state.notice) this.#update({ notice: null });
  }

  #update(changes) {
    this.state = { ...this.state, ...changes };
    for (const listener of this.#listeners) listener(this.state);
  }

  // Keeps the highlight on the drawn rows: the badge counts every result, but
  // only the first rows exist to be highlighted and revealed.
  #moveHighlight(step) {
    const lastDrawn = Math.max(this.state.results.length - 1, 0);
    const activeIndex = Math.min(Math.max(this.state.activeIndex + step, 0), lastDrawn);
    this.#update({ activeIndex, revealRequest: this.state.revealRequest + 1 });
  }

  #showList(list, length, changes = {}) {
    this.#update({
      results: list.slice(0, MAX_DRAWN_ROWS),
      resultCount: length,
      activeIndex: 0,
      revealRequest: this.state.revealRequest + 1,
      ...changes,
    });
  }

  // The highlight and the scroll position as they are, within `records`.
  #keptHighlight(records) {
    const rows = Math.min(records.length, MAX_DRAWN_ROWS);
    return {
      activeIndex: Math.max(0, Math.min(this.state.activeIndex, rows - 1)),
      revealRequest: this.state.revealRequest,
    };
  }

  #changeFolder(folder) {
    if (folder === this.state.folder) return;
    this.#update({ folder });
    this.#applySearchRule();
  }

  // Runs 300 ms after the last change of query or folder; a blank query
  // searches nothing and retires the searches in flight, so none of them can
  // refill the list under an emptied field.
  #applySearchRule() {
    clearTimeout(this.#delayTimer);
    this.#delayTimer = null;
    const { query, folder } = this.state;
    if (isBlank(query)) {
      this.#latestSearch++;
      this.#stopSearches();
      this.#update({ results: [], resultCount: 0, loading: false });
      return;
    }
    this.#delayTimer = setTimeout(() => {
      this.#delayTimer = null;
      this.#issueSearch(query, folder);
    }, SEARCH_DELAY_MS);
  }

  #stopSearches() {
    for (const search of this.#searchesInFlight) search.abort();
    this.#searchesInFlight.clear();
  }

  // A failed call counts as an empty answer so the spinner cannot stay forever.
  // The name hits may come first, as a piece holding the rows to draw and the
  // count of all ({ records, length }), while the content pass still runs; a
  // long answer's head is drawn as soon as it comes: it holds every row that
  // is drawn and the count of all. Once rows are drawn, what follows keeps
  // the highlight where the user may have moved it: the whole list leads with
  // the same name hits. The spinner stays until the whole answer is in.
  #issueSearch(query, folder) {
    this.#stopSearches();
    const search = ++this.#latestSearch;
    const inFlight = new AbortController();
    this.#searchesInFlight.add(inFlight);
    let answered = false;
    let headShown = false;
    let rowsShown = false;
    const waitedFor = () => !answered && search === this.#latestSearch;
    const show = (records, length, changes = {}) => {
      this.#showList(records, length, rowsShown ? { ...this.#keptHighlight(records), ...changes } : changes);
      rowsShown = true;
    };
    const call = bridge.Search(query, folder, {
      signal: inFlight.signal,
      onPiece: (piece) => {
        if (waitedFor() && piece && Array.isArray(piece.records)) show(piece.records, piece.length);
      },
    });
    call.head?.then(({ records, length }) => {
      if (!waitedFor()) return;
      headShown = true;
      show(records, length);
    });
    call
      .catch(() => null)
      .then((answer) => {
        answered = true;
        this.#searchesInFlight.delete(inFlight);
        if (search !== this.#latestSearch) return;
        if (headShown) {
          this.#update({ loading: false });
          return;
        }
        const list = Array.isArray(answer) ? answer : [];
        show(list, list.length, { loading: false });
      });
    // The spinner comes a task later: drawn at once, its frame would hold the
    // call back from leaving the page.
    setTimeout(() => {
      if (search === this.#latestSearch && !answered) this.#update({ loading: true });
    }, 0);
  }
}
