import * as bridge from './bridge.js';
import { exactPath } from './exactPath.js';
import { SettingsStore } from './settingsStore.js';
import { checkForUpdate } from './versionCheck.js';

export const SEARCH_DELAY_MS = 300;
export const MAX_DRAWN_ROWS = 50;
// How long a confirmation stays; a failure stays until the user moves on.
export const CONFIRMATION_MS = 1200;

const isBlank = (text) => text.trim() === '';
const ignore = () => {};
const isAnswer = (value) => value !== null && typeof value === 'object' && Array.isArray(value.records);
const reasonOf = (error) => (error instanceof Error ? error.message : String(error));

// The search panel's state and everything that changes it. The view renders
// `state` and forwards the user's actions; answers of the bridge arrive here.
//
// What the list shows belongs to one round: a text in a folder, from the edit
// that made it (or an Enter search) until the next. A round asks the name index
// for its name rows at once and runs the whole search 300 ms after the last
// edit, whose answer has the last word. Answers come in the order they finish,
// not the order they were asked for: only those of the latest round count, and
// a new round stops the calls of older ones, whose answers nobody waits for.
export class PanelStore {
  state = {
    query: '',
    folder: '',
    // The rows that are drawn, and the count of every hit.
    results: [],
    resultCount: 0,
    activeIndex: 0,
    // A search runs for the text in the field.
    loading: false,
    // The whole search for the text in the field has answered: only then can
    // an empty list mean that nothing was found.
    answered: true,
    // Why the latest search found nothing, in the tool's words, when it failed.
    searchFailure: null,
    // Why no search can look where it should (see bridge.SearchObstacle), or null.
    obstacle: null,
    // The user's home folder, which rows write as "~"; '' until known.
    home: '',
    inputFocused: false,
    updateInfo: null,
    // Bumped whenever the highlighted row should be scrolled into view.
    revealRequest: 0,
    // The panel's one line of news: { text, failed }, or null.
    notice: null,
    // The settings view shows in place of the list.
    settingsOpen: false,
  };

  // A change of where searches look searches the query again.
  settings = new SettingsStore({
    onScopeChanged: () => this.#searchAgain(),
    onDamage: (text) => this.#fail(text),
  });

  #listeners = new Set();
  #delayTimer = null;
  #noticeTimer = null;
  #round = 0;
  // The round whose rows are on view, and the latest one whose search answered.
  #rowsRound = 0;
  #answeredRound = 0;
  // One abort controller for each call in flight.
  #callsInFlight = new Set();
  #latestObstacleCheck = 0;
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
    this.settings.load();
    checkForUpdate().then((updateInfo) => {
      if (updateInfo && !this.state.updateInfo) this.#update({ updateInfo });
    });
    bridge.HomeFolder().then((home) => {
      if (typeof home === 'string') this.#update({ home });
    }, ignore);
    this.#checkObstacle(this.state.folder);
    this.#applySearchRule();
  }

  // The window is on screen again: a folder may have come or gone meanwhile.
  windowShown() {
    this.#checkObstacle(this.state.folder);
  }

  editQuery(text) {
    this.#update({ query: text });
    this.#clearNotice();
    this.#applySearchRule();
  }

  setInputFocused(inputFocused) {
    this.#update({ inputFocused });
  }

  openSettings() {
    this.settings.open();
    this.#update({ settingsOpen: true });
  }

  closeSettings() {
    this.settings.close();
    this.#update({ settingsOpen: false });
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
          // Searches at once, where every search looks, instead of after the pause.
          clearTimeout(this.#delayTimer);
          this.#delayTimer = null;
          this.#searchAgain();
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
      case ',':
        if (!ctrl) return false;
        this.openSettings();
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

  // The rows of `round`: a round's first rows take the highlight to the top;
  // later ones keep it where the user may have moved it, since the whole list
  // leads with the same name hits.
  #showRows(round, { records, count }, changes = {}) {
    const highlight =
      round === this.#rowsRound
        ? this.#keptHighlight(records)
        : { activeIndex: 0, revealRequest: this.state.revealRequest + 1 };
    this.#rowsRound = round;
    this.#update({ results: records.slice(0, MAX_DRAWN_ROWS), resultCount: count, ...highlight, ...changes });
  }

  // The highlight and the scroll position as they are, within `records`.
  #keptHighlight(records) {
    const rows = Math.min(records.length, MAX_DRAWN_ROWS);
    return {
      activeIndex: Math.max(0, Math.min(this.state.activeIndex, rows - 1)),
      revealRequest: this.state.revealRequest,
    };
  }

  // Rows of an older round never stand under the text of a newer one.
  #dropOlderRows(round) {
    if (round !== this.#round || round === this.#rowsRound || this.state.resultCount === 0) return;
    this.#update({ results: [], resultCount: 0, activeIndex: 0 });
  }

  // Searches the query as it stands once more, at once.
  #searchAgain() {
    if (!isBlank(this.state.query)) this.#issueSearch(this.#newRound(), this.state.query, this.state.folder);
  }

  #changeFolder(folder) {
    if (folder === this.state.folder) return;
    this.#update({ folder });
    this.#checkObstacle(folder);
    this.#applySearchRule();
  }

  // Only the latest check counts; a failed one leaves the last word standing.
  #checkObstacle(folder) {
    const check = ++this.#latestObstacleCheck;
    bridge.SearchObstacle(folder).then((obstacle) => {
      if (check !== this.#latestObstacleCheck) return;
      const known = obstacle && typeof obstacle === 'object' ? obstacle : null;
      if (JSON.stringify(known) !== JSON.stringify(this.state.obstacle)) this.#update({ obstacle: known });
    }, ignore);
  }

  // Every edit of the query or the folder starts a round. A blank query
  // searches nothing and empties the list. Any other asks for its name rows
  // at once and searches 300 ms after the last edit.
  #applySearchRule() {
    clearTimeout(this.#delayTimer);
    this.#delayTimer = null;
    const round = this.#newRound();
    const { query, folder } = this.state;
    if (isBlank(query)) {
      this.#update({ results: [], resultCount: 0, loading: false, answered: true, searchFailure: null });
      return;
    }
    // A failure is news about the text it was searched for only.
    this.#update({ loading: true, answered: false, searchFailure: null });
    // The rows on view belong to older text. They stay until the frame that
    // would paint them under the new text: name rows that come before it
    // replace them without the list blinking at every key.
    requestAnimationFrame(() => this.#dropOlderRows(round));
    this.#askNames(round, query, folder);
    // An Enter search since the edit is older than this one, which replaces it.
    this.#delayTimer = setTimeout(() => {
      this.#delayTimer = null;
      this.#issueSearch(round === this.#round ? round : this.#newRound(), query, folder);
    }, SEARCH_DELAY_MS);
  }

  #newRound() {
    for (const call of this.#callsInFlight) call.abort();
    this.#callsInFlight.clear();
    return ++this.#round;
  }

  // Whether answers of `round` may still change the list.
  #waitedFor(round) {
    return round === this.#round && round !== this.#answeredRound;
  }

  // `start` makes the call with an abort signal; settles with its answer, or
  // null once it has failed or was stopped.
  #track(start) {
    const inFlight = new AbortController();
    this.#callsInFlight.add(inFlight);
    return start(inFlight.signal)
      .catch(() => null)
      .finally(() => this.#callsInFlight.delete(inFlight));
  }

  // The index answers null when it cannot answer for the folder now: the
  // search alone fills the list then.
  #askNames(round, query, folder) {
    this.#track((signal) => bridge.SearchNames(query, folder, { signal })).then((answer) => {
      if (!this.#waitedFor(round)) return;
      if (isAnswer(answer)) this.#showRows(round, answer);
      else this.#dropOlderRows(round);
    });
  }

  // The name hits may come first, as a piece in the answer's form, while the
  // content pass still runs. A failed call counts as an empty answer so the
  // spinner cannot stay forever, and says why in place of "Not found".
  #issueSearch(round, query, folder) {
    this.#checkObstacle(folder ?? '');
    let failure = null;
    const answer = this.#track((signal) =>
      bridge
        .Search(query, folder, {
          signal,
          onPiece: (piece) => {
            if (this.#waitedFor(round) && isAnswer(piece)) this.#showRows(round, piece);
          },
        })
        .catch((error) => {
          failure = reasonOf(error);
          return null;
        }),
    );
    answer.then((answer) => {
      if (!this.#waitedFor(round)) return;
      this.#answeredRound = round;
      this.#showRows(round, isAnswer(answer) ? answer : { records: [], count: 0 }, {
        loading: false,
        answered: true,
        searchFailure: failure,
      });
    });
    // A search of the same text (Enter) shows its spinner a task later: drawn
    // at once, its frame would hold the call back from leaving the page.
    setTimeout(() => {
      if (this.#waitedFor(round) && !this.state.loading) this.#update({ loading: true, answered: false });
    }, 0);
  }
}
