import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { act } from 'preact/test-utils';
import { found, mountPanelWithFakes, results, settle, unmountPanelWithFakes } from './panelHarness.jsx';

let bridge;
let panel;

beforeEach(async () => {
  ({ bridge, panel } = await mountPanelWithFakes());
});

afterEach(() => unmountPanelWithFakes(panel));

const message = () => {
  const block = panel.find('.empty-state');
  if (!block) return null;
  const text = (selector) => block.querySelector(selector)?.textContent ?? null;
  return { title: text('.empty-text'), detail: text('.empty-sub'), button: text('.message-btn') };
};
const obstacleChecks = () => bridge.callsOf('SearchObstacle');
const answerObstacle = (value) => panel.answer(obstacleChecks().at(-1), value);
const answerHome = (home) => panel.answer(bridge.lastCallOf('HomeFolder'), home);

async function searchFor(query) {
  await panel.type(query);
  await panel.wait(300);
  return bridge.lastCallOf('Search');
}

describe('why the panel cannot search', () => {
  it.each([
    [
      { kind: 'nothing-to-search', subject: '', reason: '' },
      {
        title: 'Nothing to search',
        detail: 'There is no Desktop, Documents or Downloads folder. Choose a folder to search in.',
        button: 'Select Folder',
      },
    ],
    [
      { kind: 'folder-gone', subject: '/home/u/Old Projects', reason: '' },
      { title: 'Folder not found', detail: '\u201c~/Old Projects\u201d no longer exists.', button: 'Clear' },
    ],
    [
      { kind: 'tool-missing', subject: '/usr/lib/lintrove/binary/rg', reason: 'No such file or directory' },
      {
        title: 'Cannot run the search tool',
        detail:
          '/usr/lib/lintrove/binary/rg: No such file or directory. Install ripgrep (on Debian: apt install ripgrep).',
        button: null,
      },
    ],
  ])('says it at once, with the empty field: %o', async (obstacle, expected) => {
    await answerHome('/home/u');
    expect(obstacleChecks().map((call) => call.args)).toEqual([['']]);
    await answerObstacle(obstacle);
    expect(message()).toEqual(expected);
    // It stands in for "Not found" once a search has found nothing.
    await panel.answer(await searchFor('report'), null);
    expect(message()).toEqual(expected);
  });

  it('under name rows found without the tool, says that no text was searched', async () => {
    await answerObstacle({ kind: 'tool-missing', subject: '/opt/rg', reason: 'Permission denied' });
    await panel.answer(await searchFor('report'), found(results(2, 'report')));
    expect(panel.rows()).toHaveLength(2);
    expect(message()).toBeNull();
    expect(panel.find('.notice').textContent).toBe(
      'Names only: the search tool cannot be run (Permission denied), so no file\'s text was searched',
    );
  });

  it('offers the folder dialog where there is nothing to search', async () => {
    await answerObstacle({ kind: 'nothing-to-search', subject: '', reason: '' });
    await panel.click('.message-btn');
    expect(bridge.callsOf('SelectFolder')).toHaveLength(1);
    await panel.answer(bridge.lastCallOf('SelectFolder'), '/home/u/Work');
    expect(obstacleChecks().at(-1).args).toEqual(['/home/u/Work']);
    await answerObstacle(null);
    expect(message()).toBeNull();
  });

  it('offers to clear a chosen folder that is gone, and looks again at the default folders', async () => {
    await panel.answer(bridge.lastCallOf('LoadConfig'), '/home/u/Gone');
    expect(obstacleChecks().at(-1).args).toEqual(['/home/u/Gone']);
    await answerObstacle({ kind: 'folder-gone', subject: '/home/u/Gone', reason: '' });
    await panel.click('.message-btn');
    expect(bridge.lastCallOf('SaveConfig').args).toEqual(['']);
    expect(obstacleChecks().at(-1).args).toEqual(['']);
    await answerObstacle(null);
    expect(message()).toBeNull();
  });

  it('looks again whenever the window is shown and whenever a search starts; only the latest look counts', async () => {
    await answerObstacle(null);
    await act(() => window.dispatchEvent(new Event('focus')));
    const onShow = obstacleChecks().at(-1);
    await searchFor('report');
    expect(obstacleChecks()).toHaveLength(3);
    await answerObstacle(null);
    await panel.answer(onShow, { kind: 'folder-gone', subject: '/x', reason: '' });
    expect(panel.store.state.obstacle).toBeNull();
  });
});

describe('what an answer without rows says', () => {
  it('shows why a search failed instead of "Not found", until the text changes', async () => {
    await answerObstacle(null);
    const search = await searchFor('budget[');
    search.reject('the search tool failed: unclosed character class');
    await settle();
    expect(message()).toEqual({
      title: 'Search failed',
      detail: 'The search tool failed: unclosed character class',
      button: null,
    });
    // The new text's search runs: the spinner, no word on the old failure.
    await panel.type('budget');
    expect(message()).toBeNull();
    expect(panel.find('.spinner')).not.toBeNull();
    await panel.answer(await searchFor('budget'), null);
    expect(message().title).toBe('Not found');
  });

  it('says "Not found" for an answer that found nothing', async () => {
    await answerObstacle(null);
    await panel.answer(await searchFor('zzqx'), null);
    expect(message()).toEqual({ title: 'Not found', detail: 'Please try another keyword', button: null });
  });
});

describe('rows', () => {
  it('say below the last row how many more there are than rows', async () => {
    await panel.answer(await searchFor('file'), found(results(17040)));
    expect(panel.rows()).toHaveLength(50);
    const more = panel.find('.results-list').lastElementChild;
    expect(more.textContent).toBe('50 of 17,040 \u2014 type more to narrow');
    // The last row brings the line into view with it.
    await panel.key('End', { ctrlKey: true });
    expect(Element.prototype.scrollIntoView.mock.contexts.slice(-2)).toEqual([panel.rows()[49], more]);

    await panel.answer(await searchFor('file1'), found(results(50)));
    expect(panel.find('.more-than-drawn')).toBeNull();
  });

  it('write folders under the home as ~/…, keeping the whole path for every action', async () => {
    await answerHome('/home/u');
    const records = [
      { path: '/home/u/Documents/a.txt', name: 'a.txt', dir: '/home/u/Documents', snippet: '' },
      { path: '/home/u/b.txt', name: 'b.txt', dir: '/home/u', snippet: 'b here' },
      { path: '/home/user2/c.txt', name: 'c.txt', dir: '/home/user2', snippet: '' },
      { path: '/srv/home/u/d.txt', name: 'd.txt', dir: '/srv/home/u', snippet: '' },
    ];
    await panel.answer(await searchFor('txt'), found(records));
    const folders = panel.rows().map((row) => row.querySelector('.file-path, .file-name-dir').textContent);
    expect(folders).toEqual(['~/Documents', '~', '/home/user2', '/srv/home/u']);
    await panel.key('Enter');
    expect(bridge.lastCallOf('OpenInFinder').args).toEqual(['/home/u/Documents/a.txt']);
  });
});
