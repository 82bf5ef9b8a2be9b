import * as bridge from './bridge.js';

const ignore = () => {};
const reasonOf = (error) => (error instanceof Error ? error.message : String(error));

// The settings view's state: where searches look (the folders searched when
// none is chosen, the folders never searched) and whether hidden files and
// the files that ignore rules leave out are searched too. Every change is
// stored at once; the native side then searches by it.
//
// An empty `folders` stands for the user's default folders, which the view
// shows as the list: taking one away, or adding one, makes the list the
// user's own. Taking the last one away goes back to the defaults.
export class SettingsStore {
  state = {
    open: false,
    folders: [],
    excludedFolders: [],
    hiddenFiles: false,
    ignoredFiles: false,
    defaultFolders: [],
    // Why the stored settings could not be used, as the native side says it.
    damage: null,
    // Why the last change could not be stored.
    failure: null,
  };

  #listeners = new Set();
  #onScopeChanged;

  // `onScopeChanged` runs after every stored change; `onDamage(text)` once
  // the stored settings turn out to be damaged.
  constructor({ onScopeChanged = ignore, onDamage = ignore } = {}) {
    this.#onScopeChanged = onScopeChanged;
    this.onDamage = onDamage;
  }

  subscribe(listener) {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  }

  load() {
    return bridge.LoadSettings().then((answer) => {
      if (!answer || typeof answer !== 'object') return;
      const { folders, excludedFolders, hiddenFiles, ignoredFiles, defaultFolders, damage } = answer;
      this.#update({
        folders: folders ?? [],
        excludedFolders: excludedFolders ?? [],
        hiddenFiles: Boolean(hiddenFiles),
        ignoredFiles: Boolean(ignoredFiles),
        defaultFolders: defaultFolders ?? [],
        damage: damage ?? null,
      });
      if (damage) this.onDamage(damage);
    }, ignore);
  }

  open() {
    if (!this.state.open) this.#update({ open: true, failure: null });
  }

  close() {
    if (this.state.open) this.#update({ open: false });
  }

  // The folders searched when none is chosen, as the view lists them.
  shownFolders() {
    return this.state.folders.length > 0 ? this.state.folders : this.state.defaultFolders;
  }

  // Asks the user for a folder and adds it to `list` ('folders' or
  // 'excludedFolders').
  addFolder(list) {
    return bridge.SelectFolder().then((folder) => {
      if (typeof folder !== 'string' || folder === '') return;
      const current = list === 'folders' ? this.shownFolders() : this.state[list];
      if (current.includes(folder)) return;
      this.#store({ [list]: [...current, folder] });
    }, ignore);
  }

  removeFolder(list, folder) {
    const current = list === 'folders' ? this.shownFolders() : this.state[list];
    this.#store({ [list]: current.filter((kept) => kept !== folder) });
  }

  setSwitch(name, on) {
    this.#store({ [name]: Boolean(on) });
  }

  #store(changes) {
    const before = this.state;
    this.#update({ ...changes, failure: null });
    const { folders, excludedFolders, hiddenFiles, ignoredFiles } = this.state;
    const stored = JSON.stringify({ folders, excludedFolders, hiddenFiles, ignoredFiles });
    return bridge.SaveSettings(stored).then(
      () => {
        if (this.state.damage) this.#update({ damage: null });
        this.#onScopeChanged();
      },
      (error) => {
        const { folders: f, excludedFolders: e, hiddenFiles: h, ignoredFiles: i } = before;
        this.#update({
          folders: f,
          excludedFolders: e,
          hiddenFiles: h,
          ignoredFiles: i,
          failure: `Could not save the settings: ${reasonOf(error)}`,
        });
      },
    );
  }

  #update(changes) {
    this.state = { ...this.state, ...changes };
    for (const listener of this.#listeners) listener(this.state);
  }
}
