import { MagnifierMinusIcon } from './icons.jsx';
import { shownPath } from './shownPath.js';

const INSTALL_TOOL = 'Install ripgrep (on Debian: apt install ripgrep).';

const sentence = (text) => text.charAt(0).toUpperCase() + text.slice(1);

// What the panel says where it has no rows: why it cannot search where it
// should (an obstacle, with the way out where there is one), why the search
// failed, or that it found nothing.
function messageOf({ obstacle, searchFailure, home }) {
  if (obstacle?.kind === 'tool-missing') {
    const tool = obstacle.subject ? shownPath(obstacle.subject, home) : 'ripgrep';
    return { title: 'Cannot run the search tool', detail: `${tool}: ${obstacle.reason}. ${INSTALL_TOOL}` };
  }
  if (obstacle?.kind === 'nothing-to-search') {
    return {
      title: 'Nothing to search',
      detail: 'There is no Desktop, Documents or Downloads folder. Choose a folder to search in.',
      action: 'choose',
    };
  }
  if (obstacle?.kind === 'folder-gone') {
    return {
      title: 'Folder not found',
      detail: `\u201c${shownPath(obstacle.subject, home)}\u201d no longer exists.`,
      action: 'clear',
    };
  }
  if (searchFailure) return { title: 'Search failed', detail: sentence(searchFailure) };
  return { title: 'Not found', detail: 'Please try another keyword' };
}

export function SearchMessage({ obstacle, searchFailure, home, onChooseFolder, onClearFolder }) {
  const { title, detail, action } = messageOf({ obstacle, searchFailure, home });
  const quiet = title === 'Not found';
  return (
    <div class={quiet ? 'empty-state' : 'empty-state empty-state-problem'} role="status">
      <div class="empty-icon">
        <MagnifierMinusIcon />
      </div>
      <div class="empty-text">{title}</div>
      <div class="empty-sub" title={detail}>
        {detail}
      </div>
      {action === 'choose' && (
        <button class="folder-btn message-btn" type="button" onClick={onChooseFolder}>
          Select Folder
        </button>
      )}
      {action === 'clear' && (
        <button class="folder-btn message-btn" type="button" onClick={onClearFolder}>
          Clear
        </button>
      )}
    </div>
  );
}
