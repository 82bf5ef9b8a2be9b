import { useLayoutEffect, useRef, useState } from 'preact/hooks';

// The keyboard stays inside the view: Tab and Shift+Tab go round its
// controls, Escape closes it.
function keepTabInside(event, view) {
  if (event.key !== 'Tab') return;
  const controls = [...view.querySelectorAll('button, input')].filter((control) => !control.disabled);
  if (controls.length === 0) return;
  const at = controls.indexOf(document.activeElement);
  const next = event.shiftKey ? (at <= 0 ? controls.length - 1 : at - 1) : (at + 1) % controls.length;
  controls[next].focus();
  event.preventDefault();
}

function FolderList({ label, folders, note, onRemove, onAdd, addLabel }) {
  return (
    <div class="settings-section">
      <div class="section-label">{label}</div>
      {note && <div class="settings-note">{note}</div>}
      <ul class="settings-folders">
        {folders.map((folder) => (
          <li class="settings-folder" key={folder}>
            <span class="settings-path" title={folder}>
              {folder}
            </span>
            <button type="button" class="settings-btn" aria-label={`Remove ${folder}`} onClick={() => onRemove(folder)}>
              Remove
            </button>
          </li>
        ))}
      </ul>
      <button type="button" class="settings-btn settings-add" onClick={onAdd}>
        {addLabel}
      </button>
    </div>
  );
}

// The search settings, in place of the list: the folders searched, the
// folders never searched, and the two switches.
export function SettingsView({ settings, chosenFolder, onClose }) {
  const [state, setState] = useState(settings.state);
  const viewRef = useRef(null);

  useLayoutEffect(() => {
    const unsubscribe = settings.subscribe(setState);
    viewRef.current.querySelector('button, input')?.focus();
    return unsubscribe;
  }, [settings]);

  const onKeyDown = (event) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      onClose();
      return;
    }
    keepTabInside(event, viewRef.current);
  };

  const usesDefaults = state.folders.length === 0;
  const searchedNote = chosenFolder
    ? `The chosen folder ${chosenFolder} is searched instead; Clear it to search these.`
    : usesDefaults
      ? 'Your Desktop, Documents and Downloads folders.'
      : null;

  return (
    <div class="settings" role="dialog" aria-label="Search settings" ref={viewRef} onKeyDown={onKeyDown}>
      <div class="results-divider" />
      <FolderList
        label="Folders searched"
        folders={settings.shownFolders()}
        note={searchedNote}
        onRemove={(folder) => settings.removeFolder('folders', folder)}
        onAdd={() => settings.addFolder('folders')}
        addLabel={'Add folder\u2026'}
      />
      <FolderList
        label="Never searched"
        folders={state.excludedFolders}
        note={state.excludedFolders.length === 0 ? 'No folder is left out.' : null}
        onRemove={(folder) => settings.removeFolder('excludedFolders', folder)}
        onAdd={() => settings.addFolder('excludedFolders')}
        addLabel={'Leave out a folder\u2026'}
      />
      <div class="settings-section">
        <label class="settings-switch">
          <input
            type="checkbox"
            checked={state.hiddenFiles}
            onChange={(event) => settings.setSwitch('hiddenFiles', event.currentTarget.checked)}
          />
          Hidden files and folders
        </label>
        <label class="settings-switch">
          <input
            type="checkbox"
            checked={state.ignoredFiles}
            onChange={(event) => settings.setSwitch('ignoredFiles', event.currentTarget.checked)}
          />
          Files that ignore rules leave out (.gitignore, .ignore)
        </label>
      </div>
      {(state.failure || state.damage) && (
        <div class="notice notice-failed" role="status" title={state.failure || state.damage}>
          {state.failure || state.damage}
        </div>
      )}
      <div class="settings-footer">
        <button type="button" class="settings-btn" onClick={onClose}>
          Done
        </button>
      </div>
    </div>
  );
}
