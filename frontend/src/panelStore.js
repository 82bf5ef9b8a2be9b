import * as bridge from './bridge.js';
import { exactPath } from './exactPath.js';
import { checkForUpdate } from './versionCheck.js';

export const SEARCH_DELAY_MS = 300;
export const MAX_DRAWN_ROWS = 50;

const isBlank = (text) => text.trim() === '';
const ignore = () => {};

// The search panel's state and everything that changes it. The view renders
// `state` and forwards the user's actions; answers of the bridge arrive here.
//
// Searches answer in the order they finish, not the order they were made, so
// each one carries a number and only the answer to the latest one counts.
// Emptying the field retires every search in flight.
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
  };

  #listeners = new Set();
  #delayTimer = null;
  #latestSearch = 0;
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
    this.#applySearchRule();
  }

  setInputFocused(inputFocused) {
    this.#update({ inputFocused });
  }

  pressKey(key) {
    if (this.state.updateInfo) return;
    switch (key) {
      case 'Escape':
        this.editQuery('');
        bridge.HideWindow().catch(ignore);
        break;
      case 'Enter': {
        const entry = this.state.results[this.state.activeIndex];
        if (entry) bridge.OpenInFinder(exactPath(entry)).catch(ignore);
        // Searches the default folders at once, whatever folder is chosen.
        else this.#issueSearch(this.state.query);
        break;
      }
      case 'ArrowDown':
        this.#moveHighlight(+1);
        break;
      case 'ArrowUp':
        this.#moveHighlight(-1);
        break;
    }
  }

  chooseFolder() {
    bridge.SelectFolder().then((text) => {
      if (typeof text !== 'string' || text === '') return;
      this.#folderChosen = true;
      this.#changeFolder(text);
      bridge.SaveConfig(text).catch(ignore);
    }, ignore);
  }

  clearFolder() {
    this.#folderChosen = true;
    this.#changeFolder('');
    bridge.SaveConfig('').catch(ignore);
  }

  hoverRow(index) {
    if (index < this.state.results.length && index !== this.state.activeIndex) {
      this.#update({ activeIndex: index });
    }
  }

  openRow(index) {
    const entry = this.state.results[index];
    if (entry) bridge.OpenInFinder(exactPath(entry)).catch(ignore);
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
      this.#update({ results: [], resultCount: 0, loading: false });
      return;
    }
    this.#delayTimer = setTimeout(() => {
      this.#delayTimer = null;
      this.#issueSearch(query, folder);
    }, SEARCH_DELAY_MS);
  }

  // A failed call counts as an empty answer so the spinner cannot stay forever.
  // A long answer's head is drawn as soon as it comes: it holds every row
  // that is drawn and the count of all. The rest of the list then only ends
  // the search, and leaves the highlight where the user may have moved it.
  #issueSearch(query, folder) {
    const search = ++this.#latestSearch;
    let answered = false;
    let headShown = false;
    const call = bridge.Search(query, folder);
    call.head?.then(({ records, length }) => {
      if (answered || search !== this.#latestSearch) return;
      headShown = true;
      this.#showList(records, length);
    });
    call
      .catch(() => null)
      .then((answer) => {
        answered = true;
        if (search !== this.#latestSearch) return;
        if (headShown) {
          this.#update({ loading: false });
          return;
        }
        const list = Array.isArray(answer) ? answer : [];
        this.#showList(list, list.length, { loading: false });
      });
    // The spinner comes a task later: drawn at once, its frame would hold the
    // call back from leaving the page.
    setTimeout(() => {
      if (search === this.#latestSearch && !answered) this.#update({ loading: true });
    }, 0);
  }
}
