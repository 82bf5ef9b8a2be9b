import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FIRST_FRAME_ROWS } from '../src/ResultList.jsx';
import { act } from 'preact/test-utils';
import { found, mountPanelWithFakes, results, settle, unmountPanelWithFakes } from './panelHarness.jsx';

let bridge;
let panel;

beforeEach(async () => {
  ({ bridge, panel } = await mountPanelWithFakes());
});

afterEach(() => unmountPanelWithFakes(panel));

const searchCalls = () => bridge.callsOf('Search');
const rowNames = () => panel.findAll('.file-name').map((name) => name.textContent);
const folderLabel = () => panel.findAll('.folder-btn')[0].textContent;

// Searches for 'ab', then for 'abc'; the two calls, neither answered yet.
async function searchTwice() {
  await panel.type('ab');
  await panel.wait(300);
  await panel.type('abc');
  await panel.wait(300);
  return searchCalls();
}

async function showResults(list, query = 'file') {
  await panel.type(query);
  await panel.wait(300);
  await panel.answer(bridge.lastCallOf('Search'), found(list));
}

describe('start', () => {
  it('focuses the field, asks for the folder setting and checks the version once', () => {
    expect(document.activeElement).toBe(panel.input());
    expect(bridge.App.LoadConfig).toHaveBeenCalledTimes(1);
    expect(bridge.App.LoadConfig).toHaveBeenCalledWith();
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(searchCalls()).toHaveLength(0);
  });

  it.each([
    ['a stored folder becomes the folder', (call) => call.resolve('/home/u/Projects'), '\u{1F4C1} /home/u/Projects'],
    ['an empty setting keeps the default', (call) => call.resolve(''), 'Select Folder'],
    ['a failed call keeps the default', (call) => call.reject('no file'), 'Select Folder'],
  ])('%s', async (_, answer, label) => {
    answer(bridge.lastCallOf('LoadConfig'));
    await settle();
    expect(folderLabel()).toBe(label);
  });
});

describe('search rule', () => {
  it('searches once, 300 ms after the last edit, with the text as typed', async () => {
    await panel.type('a');
    await panel.wait(200);
    await panel.type('ab');
    await panel.wait(200);
    await panel.type(' abc ');
    await panel.wait(299);
    expect(searchCalls()).toHaveLength(0);
    await panel.wait(1);
    expect(searchCalls().map((call) => call.args)).toEqual([[' abc ', '']]);
  });

  it('does not search a blank query, empties the list and shows the empty state', async () => {
    await showResults(results(3));
    await panel.type(' \t ');
    await panel.wait(1000);
    expect(searchCalls()).toHaveLength(1);
    expect(panel.rows()).toHaveLength(0);
    expect(panel.find('.clear-btn')).not.toBeNull();
    expect(panel.find('.empty-text').textContent).toBe('Not found');
  });

  it('shows the spinner, never "Not found", until the search for the text has answered', async () => {
    await panel.type('q');
    expect(panel.find('.spinner')).not.toBeNull();
    expect(panel.find('.empty-state')).toBeNull();
    // No file's name holds it: its content may still.
    await panel.answer(bridge.lastCallOf('SearchNames'), found([]));
    await panel.wait(300);
    expect(searchCalls()).toHaveLength(1);
    expect(panel.find('.empty-state')).toBeNull();
    expect(panel.find('.spinner')).not.toBeNull();
    await panel.answer(bridge.lastCallOf('Search'), found([]));
    expect(panel.find('.spinner')).toBeNull();
    expect(panel.find('.empty-sub').textContent).toBe('Please try another keyword');
  });

  it('counts every hit and draws the rows it was sent', async () => {
    await showResults(results(3000));
    expect(panel.find('.count-badge').textContent).toBe('3000');
    expect(panel.find('.section-label').textContent).toBe('FILES3000');
    expect(panel.rows()).toHaveLength(50);
  });

  it('shows a snippet with the folder beside the name, or the folder below it, never marking the folder', async () => {
    await showResults(
      [
        { path: '/d/notes.md', name: 'notes.md', dir: '/d', snippet: 'the plan for notes' },
        { path: '/notes/a.txt', name: 'a.txt', dir: '/notes', snippet: '' },
      ],
      'notes',
    );
    const [first, second] = panel.rows();
    expect(first.querySelector('.file-snippet').innerHTML).toBe('the plan for <mark class="hl">notes</mark>');
    expect(first.querySelector('.file-name-dir').textContent).toBe('/d');
    expect(first.querySelector('.file-path')).toBeNull();
    expect(second.querySelector('.file-path').innerHTML).toBe('/notes');
    expect(second.querySelector('.file-name-dir')).toBeNull();
  });

  it("takes each row's icon from the desktop's theme, and the emoji where the theme has none", async () => {
    await showResults([
      { path: '/d/plan #2.md', name: 'plan #2.md', dir: '/d', snippet: '' },
      { path: '/d/backup.tar.gz', name: 'backup.tar.gz', dir: '/d', snippet: '' },
    ]);
    const [markdown, archive] = panel.rows();
    expect(markdown.querySelector('img.file-icon-image').getAttribute('src')).toBe('/file-icon/plan%20%232.md');
    await act(() => archive.querySelector('img').dispatchEvent(new Event('error')));
    expect(archive.querySelector('img')).toBeNull();
    expect(archive.querySelector('.file-icon').textContent).toBe('\u{1F5DC}\u{FE0F}');
    expect(markdown.querySelector('img')).not.toBeNull();
  });
});

describe('only the answer to the latest search counts', () => {
  it('ignores an older answer that arrives after a newer one', async () => {
    const [older, newer] = await searchTwice();
    await panel.answer(newer, found(results(1, 'abc')));
    await panel.answer(older, found(results(3, 'ab')));
    expect(rowNames()).toEqual(['abc0.txt']);
  });

  it('does not let an older answer clear the spinner or fill the list while a newer search runs', async () => {
    const [older, newer] = await searchTwice();
    await panel.answer(older, found(results(3, 'ab')));
    expect(panel.find('.spinner')).not.toBeNull();
    expect(panel.rows()).toHaveLength(0);
    await panel.answer(newer, found([]));
    expect(panel.find('.spinner')).toBeNull();
  });

  it.each([
    ['editing the field empty', () => panel.type('')],
    ['editing the field to spaces', () => panel.type('   ')],
    ['the clear button', () => panel.click('.clear-btn')],
    ['Escape', () => panel.key('Escape')],
  ])('a late answer does not refill the list after %s', async (_, empty) => {
    await panel.type('abc');
    await panel.wait(300);
    await empty();
    expect(panel.find('.spinner')).toBeNull();
    await panel.answer(bridge.lastCallOf('Search'), found(results(4)));
    expect(panel.rows()).toHaveLength(0);
    expect(panel.find('.spinner')).toBeNull();
  });

  it('treats the Enter search like any other', async () => {
    await panel.type('old');
    await panel.key('Enter');
    const enterSearch = bridge.lastCallOf('Search');
    await panel.type('new');
    await panel.wait(300);
    await panel.answer(bridge.lastCallOf('Search'), found(results(1, 'new')));
    await panel.answer(enterSearch, found(results(5, 'old')));
    expect(rowNames()).toEqual(['new0.txt']);
  });

  it('says why a search failed, never "Not found", and stops the spinner', async () => {
    const why = '\u201cbudget[\u201d is not a valid regular expression: unclosed character class';
    await panel.type('re:budget[');
    await panel.wait(300);
    bridge.lastCallOf('Search').reject(why);
    await panel.answer(bridge.lastCallOf('Search'));
    expect(panel.find('.spinner')).toBeNull();
    expect(panel.find('.empty-text').textContent).toBe('Search failed');
    expect(panel.find('.empty-sub').textContent).toBe(why);

    await panel.type('budget');
    await panel.wait(300);
    await panel.answer(bridge.lastCallOf('Search'), []);
    expect(panel.find('.empty-text').textContent).toBe('Not found');
  });
});

describe("a long list's first frame", () => {
  // Outside act(), so the page renders and runs its effects on its own schedule.
  const letPageRun = async (ms) => {
    for (let tick = 0; tick < 20; tick++) await Promise.resolve();
    vi.advanceTimersByTime(ms);
    for (let tick = 0; tick < 20; tick++) await Promise.resolve();
  };
  const toCome = () => panel.find('.rows-to-come')?.style.getPropertyValue('--rows');

  it('draws the first rows and holds the place of the others, which follow after the frame', async () => {
    await panel.type('file');
    await panel.wait(300);
    bridge.lastCallOf('Search').resolve(found(results(900)));
    await letPageRun(0);
    expect(panel.rows()).toHaveLength(FIRST_FRAME_ROWS);
    expect(toCome()).toBe(String(50 - FIRST_FRAME_ROWS));

    await letPageRun(100);
    await letPageRun(0);
    expect(panel.rows()).toHaveLength(50);
    expect(toCome()).toBeUndefined();
  });

  it('draws every row at once when the highlight has moved past the first ones', async () => {
    await showResults(results(50));
    panel.store.editQuery('file1');
    await settle();
    await panel.wait(300);
    bridge.lastCallOf('Search').resolve(found(results(50, 'file1')));
    await letPageRun(0);
    expect(panel.rows()).toHaveLength(FIRST_FRAME_ROWS);
    for (let press = 0; press < FIRST_FRAME_ROWS; press++) panel.store.pressKey('ArrowDown');
    await letPageRun(0);
    expect(panel.rows()).toHaveLength(50);
    expect(panel.activeRowIndex()).toBe(FIRST_FRAME_ROWS);
  });
});

describe('keys in the search field', () => {
  it('moves the highlight within the drawn rows and scrolls it into view', async () => {
    await showResults(results(60));
    await panel.key('ArrowUp');
    expect(panel.activeRowIndex()).toBe(0);
    for (let press = 0; press < 55; press++) await panel.key('ArrowDown');
    expect(panel.activeRowIndex()).toBe(49);
    const activeRow = panel.rows()[49];
    // The line below it, on how many more hits there are, comes into view with it.
    expect(Element.prototype.scrollIntoView.mock.contexts.slice(-2)).toEqual([activeRow, panel.find('.more-than-drawn')]);
    expect(Element.prototype.scrollIntoView).toHaveBeenLastCalledWith({ block: 'nearest' });
    await panel.key('Enter');
    expect(bridge.lastCallOf('OpenInFinder').args).toEqual(['/home/u/Documents/file49.txt']);
  });

  it('leaves the highlight alone with no results', async () => {
    await panel.key('ArrowDown');
    await panel.key('ArrowUp');
    await showResults(results(3));
    expect(panel.activeRowIndex()).toBe(0);
  });

  it.each([
    ['Enter', {}],
    ['Enter', { shiftKey: true }],
  ])('%s on a highlighted row reveals it and leaves the panel as it was (%o)', async (key, init) => {
    await showResults(results(3));
    await panel.key('ArrowDown');
    await panel.key(key, init);
    expect(bridge.lastCallOf('OpenInFinder').args).toEqual(['/home/u/Documents/file1.txt']);
    expect(bridge.App.HideWindow).not.toHaveBeenCalled();
    expect(panel.input().value).toBe('file');
    expect(panel.rows()).toHaveLength(3);
    expect(searchCalls()).toHaveLength(1);
  });

  it('Enter with an empty list searches at once, in the folder chosen, instead of after the pause', async () => {
    bridge.lastCallOf('LoadConfig').resolve('/home/u/Projects');
    await panel.type('abc');
    await panel.key('Enter');
    expect(searchCalls().map((call) => call.args)).toEqual([['abc', '/home/u/Projects']]);
    await panel.wait(1);
    expect(panel.find('.spinner')).not.toBeNull();
    await panel.wait(300);
    expect(searchCalls()).toHaveLength(1);
    await panel.type('');
    await panel.key('Enter');
    expect(searchCalls()).toHaveLength(1);
  });

  it('Escape empties the field and the list and hides the window, keeping the folder', async () => {
    bridge.lastCallOf('LoadConfig').resolve('/srv');
    await showResults(results(3));
    await panel.key('Escape');
    expect(panel.input().value).toBe('');
    expect(panel.rows()).toHaveLength(0);
    expect(panel.find('.empty-state')).toBeNull();
    expect(bridge.App.HideWindow).toHaveBeenCalledTimes(1);
    expect(folderLabel()).toBe('\u{1F4C1} /srv');
    await panel.key('Escape');
    expect(bridge.App.HideWindow).toHaveBeenCalledTimes(2);
  });

  it('ignores keys that belong to an input-method composition and keys without a meaning', async () => {
    await showResults(results(3));
    await panel.key('Enter', { isComposing: true });
    await panel.key('Escape', { isComposing: true });
    await panel.key('Tab');
    await panel.key('a');
    expect(bridge.App.OpenInFinder).not.toHaveBeenCalled();
    expect(bridge.App.HideWindow).not.toHaveBeenCalled();
    expect(panel.rows()).toHaveLength(3);
  });
});

describe('buttons', () => {
  it('the clear button empties field and list and gives the focus back to the field', async () => {
    await showResults(results(2));
    panel.input().blur();
    await panel.click('.clear-btn');
    expect(panel.input().value).toBe('');
    expect(panel.rows()).toHaveLength(0);
    expect(panel.find('.clear-btn')).toBeNull();
    expect(document.activeElement).toBe(panel.input());
  });

  it('choosing a folder stores it and searches the text there; "Clear" goes back to the defaults', async () => {
    await panel.type('abc');
    await panel.click(panel.findAll('.folder-btn')[0]);
    await panel.answer(bridge.lastCallOf('SelectFolder'), '/home/u/Music');
    expect(folderLabel()).toBe('\u{1F4C1} /home/u/Music');
    expect(bridge.lastCallOf('SaveConfig').args).toEqual(['/home/u/Music']);
    await panel.wait(300);
    expect(searchCalls().map((call) => call.args)).toEqual([['abc', '/home/u/Music']]);

    const clear = panel.findAll('.folder-btn')[1];
    expect(clear.textContent).toBe('Clear');
    await panel.click(clear);
    bridge.lastCallOf('SaveConfig').reject('permission denied');
    expect(folderLabel()).toBe('Select Folder');
    expect(panel.findAll('.folder-btn')).toHaveLength(1);
    expect(bridge.lastCallOf('SaveConfig').args).toEqual(['']);
    await panel.wait(300);
    expect(searchCalls().at(-1).args).toEqual(['abc', '']);
  });

  it('a stored folder that arrives after the user chose one does not replace the choice', async () => {
    await panel.click('.folder-btn');
    await panel.answer(bridge.lastCallOf('SelectFolder'), '/home/u/Music');
    await panel.answer(bridge.lastCallOf('LoadConfig'), '/home/u/Old');
    expect(folderLabel()).toBe('\u{1F4C1} /home/u/Music');
  });

  it('a cancelled folder dialog changes and stores nothing', async () => {
    await panel.click('.folder-btn');
    await panel.answer(bridge.lastCallOf('SelectFolder'), '');
    expect(folderLabel()).toBe('Select Folder');
    expect(bridge.App.SaveConfig).not.toHaveBeenCalled();
  });
});

describe('rows and the mouse', () => {
  const pointerAt = (row, screenX, screenY) =>
    row.dispatchEvent(new MouseEvent('mousemove', { bubbles: true, screenX, screenY }));

  it('a moving pointer highlights the row under it and a click reveals that row', async () => {
    await showResults(results(5));
    const row = panel.rows()[3];
    await panel.click(row);
    expect(bridge.lastCallOf('OpenInFinder').args).toEqual(['/home/u/Documents/file3.txt']);
    pointerAt(row, 10, 199);
    pointerAt(row, 10, 200);
    await panel.wait(0);
    expect(panel.activeRowIndex()).toBe(3);
    expect(panel.find('.item-active .item-arrow')).not.toBeNull();
  });

  it('a resting pointer does not take the highlight back from the keyboard', async () => {
    await showResults(results(5));
    pointerAt(panel.rows()[1], 10, 99);
    pointerAt(panel.rows()[1], 10, 100);
    await panel.key('ArrowDown');
    await panel.key('ArrowDown');
    // The list scrolled under the pointer: the view reports it again, unmoved.
    pointerAt(panel.rows()[2], 10, 100);
    await panel.wait(0);
    expect(panel.activeRowIndex()).toBe(3);
  });

  it("a pointer that never moved since the window was shown stays where it is", async () => {
    await showResults(results(5));
    window.dispatchEvent(new FocusEvent('focus'));
    await panel.key('ArrowDown');
    // The list scrolled under a pointer resting on the first row.
    pointerAt(panel.rows()[0], 10, 40);
    await panel.wait(0);
    expect(panel.activeRowIndex()).toBe(1);
    pointerAt(panel.rows()[0], 10, 42);
    await panel.wait(0);
    expect(panel.activeRowIndex()).toBe(0);
  });
});

describe('names that are not valid UTF-8', () => {
  // Two files whose names differ only in bytes that are not UTF-8: both are
  // shown with U+FFFD, and only their "uri" tells them apart.
  const lookalikes = ['%FE', '%FF'].map((byte) => ({
    path: '/home/u/dup\uFFFD.txt',
    name: 'dup\uFFFD.txt',
    dir: '/home/u',
    snippet: '',
    uri: `file:///home/u/dup${byte}.txt`,
  }));

  it('lists both and hands back the exact form of the one chosen, by key and by click', async () => {
    await showResults([...lookalikes, ...results(1)], 'dup');
    expect(panel.rows()).toHaveLength(3);
    await panel.key('ArrowDown');
    await panel.key('Enter');
    expect(bridge.lastCallOf('OpenInFinder').args).toEqual(['file:///home/u/dup%FF.txt']);
    await panel.click(panel.rows()[0]);
    expect(bridge.lastCallOf('OpenInFinder').args).toEqual(['file:///home/u/dup%FE.txt']);
    await panel.click(panel.rows()[2]);
    expect(bridge.lastCallOf('OpenInFinder').args).toEqual(['/home/u/Documents/file0.txt']);
  });
});
