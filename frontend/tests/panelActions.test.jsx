import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CONFIRMATION_MS } from '../src/panelStore.js';
import { found, installFakeBridge, mountPanel, results, settle } from './panelHarness.jsx';

// jsdom lays nothing out: rows stand 56 px apart in a list 300 px high, so
// five whole rows are in view.
const ROW_PITCH = 56;
const LIST_HEIGHT = 300;
const ROWS_IN_VIEW = 5;

let bridge;
let panel;

beforeEach(async () => {
  vi.useFakeTimers();
  bridge = installFakeBridge();
  vi.stubGlobal('fetch', vi.fn(() => new Promise(() => {})));
  Element.prototype.scrollIntoView = vi.fn();
  vi.spyOn(HTMLElement.prototype, 'offsetTop', 'get').mockImplementation(function () {
    return this.classList.contains('item') ? [...this.parentNode.children].indexOf(this) * ROW_PITCH : 0;
  });
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(function () {
    return this.classList.contains('results-list') ? LIST_HEIGHT : 0;
  });
  panel = await mountPanel();
});

afterEach(() => {
  panel.unmount();
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  delete Element.prototype.scrollIntoView;
});

async function showResults(list, query = 'file') {
  await panel.type(query);
  await panel.wait(300);
  await panel.answer(bridge.lastCallOf('Search'), found(list));
}

const notice = () => panel.find('.notice')?.textContent ?? null;
// The last row scrolled into view (on the last row, the line below it follows).
const lastScrolledRow = () =>
  Element.prototype.scrollIntoView.mock.contexts.filter((element) => element.classList.contains('item')).at(-1);

describe('keys through a long list', () => {
  it.each([
    ['PageDown from the top moves one view down', [], 'PageDown', {}, ROWS_IN_VIEW],
    ['PageDown twice', ['PageDown'], 'PageDown', {}, 2 * ROWS_IN_VIEW],
    ['PageDown stops on the last drawn row', ['End+ctrl', 'ArrowUp'], 'PageDown', {}, 49],
    ['PageUp moves one view up', ['End+ctrl'], 'PageUp', {}, 49 - ROWS_IN_VIEW],
    ['PageUp stops on the first row', ['ArrowDown'], 'PageUp', {}, 0],
    ['Ctrl+End goes to the last drawn row', [], 'End', { ctrlKey: true }, 49],
    ['Ctrl+Home goes to the first row', ['PageDown'], 'Home', { ctrlKey: true }, 0],
  ])('%s', async (_, before, key, init, expected) => {
    await showResults(results(60));
    for (const press of before) {
      const [name, ctrl] = press.split('+');
      await panel.key(name, { ctrlKey: ctrl === 'ctrl' });
    }
    const event = await panel.key(key, init);
    expect(panel.activeRowIndex()).toBe(expected);
    expect(lastScrolledRow()).toBe(panel.rows()[expected]);
    expect(event.defaultPrevented).toBe(true);
  });

  it('Home and End without Ctrl stay with the field', async () => {
    await showResults(results(20));
    await panel.key('PageDown');
    const home = await panel.key('Home');
    const end = await panel.key('End');
    expect(panel.activeRowIndex()).toBe(ROWS_IN_VIEW);
    expect([home.defaultPrevented, end.defaultPrevented]).toEqual([false, false]);
  });

  it('paging an empty list changes nothing', async () => {
    await panel.type('abc');
    await panel.key('PageDown');
    await panel.key('End', { ctrlKey: true });
    expect(panel.rows()).toHaveLength(0);
    await showResults(results(3));
    expect(panel.activeRowIndex()).toBe(0);
  });

  it('Tab and Shift+Tab keep the focus in the field', async () => {
    await showResults(results(3));
    expect((await panel.key('Tab')).defaultPrevented).toBe(true);
    expect((await panel.key('Tab', { shiftKey: true })).defaultPrevented).toBe(true);
    expect(document.activeElement).toBe(panel.input());
  });
});

describe('open', () => {
  it('Ctrl+Enter opens the highlighted file, Enter reveals it', async () => {
    await showResults(results(3));
    await panel.key('ArrowDown');
    const open = await panel.key('Enter', { ctrlKey: true });
    expect(bridge.lastCallOf('OpenFile').args).toEqual(['/home/u/Documents/file1.txt']);
    expect(open.defaultPrevented).toBe(true);
    await panel.key('Enter');
    expect(bridge.callsOf('OpenInFinder').map((call) => call.args)).toEqual([['/home/u/Documents/file1.txt']]);
    expect(bridge.callsOf('OpenFile')).toHaveLength(1);
  });

  it('Ctrl+click opens the clicked row, a plain click reveals it', async () => {
    await showResults(results(3));
    await panel.click(panel.rows()[2]);
    await act(() => panel.rows()[1].dispatchEvent(new MouseEvent('click', { bubbles: true, ctrlKey: true })));
    await settle();
    expect(bridge.lastCallOf('OpenInFinder').args).toEqual(['/home/u/Documents/file2.txt']);
    expect(bridge.lastCallOf('OpenFile').args).toEqual(['/home/u/Documents/file1.txt']);
  });

  it('Ctrl+Enter with an empty list searches like Enter', async () => {
    await panel.type('abc');
    await panel.key('Enter', { ctrlKey: true });
    expect(bridge.callsOf('Search').map((call) => call.args)).toEqual([['abc', '']]);
    expect(bridge.App.OpenFile).not.toHaveBeenCalled();
  });
});

describe('copying the path', () => {
  it.each([
    ['Ctrl+C copies the path', 'c', {}, 'CopyPath', 'Path copied'],
    ['Ctrl+Shift+C copies the folder', 'C', { shiftKey: true }, 'CopyFolderPath', 'Folder path copied'],
  ])('%s and says so for about a second', async (_, key, init, method, confirmation) => {
    await showResults(results(3));
    await panel.key('ArrowDown');
    const event = await panel.key(key, { ctrlKey: true, ...init });
    expect(event.defaultPrevented).toBe(true);
    expect(bridge.lastCallOf(method).args).toEqual(['/home/u/Documents/file1.txt']);
    expect(notice()).toBeNull();
    await panel.answer(bridge.lastCallOf(method), null);
    expect(notice()).toBe(confirmation);
    await panel.wait(CONFIRMATION_MS - 1);
    expect(notice()).toBe(confirmation);
    await panel.wait(1);
    expect(notice()).toBeNull();
  });

  it('Ctrl+C with text selected in the field copies the text, as a field does', async () => {
    await showResults(results(3), 'file name');
    panel.input().setSelectionRange(0, 4);
    const event = await panel.key('c', { ctrlKey: true });
    expect(event.defaultPrevented).toBe(false);
    expect(bridge.App.CopyPath).not.toHaveBeenCalled();
  });

  it('Ctrl+C with no row copies nothing of its own', async () => {
    await panel.type('abc');
    const event = await panel.key('c', { ctrlKey: true });
    expect(event.defaultPrevented).toBe(false);
    expect(bridge.App.CopyPath).not.toHaveBeenCalled();
  });
});

describe('failures are said in one line and the window stays', () => {
  it.each([
    ['a reveal', () => panel.key('Enter'), 'OpenInFinder', 'Could not show \u201cfile0.txt\u201d in a file manager: no handler'],
    ['an open', () => panel.key('Enter', { ctrlKey: true }), 'OpenFile', 'Could not open \u201cfile0.txt\u201d: no handler'],
    ['a copy', () => panel.key('c', { ctrlKey: true }), 'CopyPath', 'Could not copy the path: no handler'],
  ])('%s that fails', async (_, act, method, text) => {
    await showResults(results(2));
    await act();
    bridge.lastCallOf(method).reject('no handler');
    await settle();
    expect(notice()).toBe(text);
    expect(panel.find('.notice').title).toBe(text);
    await panel.wait(10 * CONFIRMATION_MS);
    expect(notice()).toBe(text);
    expect(bridge.App.HideWindow).not.toHaveBeenCalled();
  });

  it('a folder that cannot be saved, chosen or cleared', async () => {
    await panel.click('.folder-btn');
    await panel.answer(bridge.lastCallOf('SelectFolder'), '/home/u/Music');
    bridge.lastCallOf('SaveConfig').reject('cannot create /home/u/.config/lintrove/dir.txt: Read-only file system');
    await settle();
    expect(notice()).toBe('Could not save the folder: cannot create /home/u/.config/lintrove/dir.txt: Read-only file system');
    await panel.click(panel.findAll('.folder-btn')[1]);
    bridge.lastCallOf('SaveConfig').reject('No space left on device');
    await settle();
    expect(notice()).toBe('Could not save the folder: No space left on device');
  });

  it('the line goes once the user types or hides the panel', async () => {
    await showResults(results(2));
    await panel.key('Enter');
    bridge.lastCallOf('OpenInFinder').reject('no handler');
    await settle();
    await panel.type('files');
    expect(notice()).toBeNull();
    await panel.key('Enter');
    bridge.lastCallOf('OpenInFinder').reject('no handler');
    await settle();
    await panel.key('Escape');
    expect(notice()).toBeNull();
  });
});

// Which row shows its hint is the style sheet's work (as for the arrow), which
// jsdom does not apply: here, that every row holds it in the same place.
describe('the key hint', () => {
  it('sits beside the arrow of every row, so no name shifts as the highlight comes', async () => {
    await showResults(results(3));
    for (const row of panel.rows()) {
      const hint = row.querySelector('.item-hint');
      expect(hint.textContent).toBe('\u21b5 reveal \u00b7 Ctrl+\u21b5 open');
      expect(hint.nextElementSibling.classList.contains('item-arrow')).toBe(true);
    }
  });
});

describe('the field keeps the keyboard', () => {
  it('a press on a button or a row leaves the focus in the field; the window taking the focus gives it back', async () => {
    await showResults(results(2));
    for (const target of [panel.find('.folder-btn'), panel.rows()[1], panel.find('.glass-box')]) {
      const press = new MouseEvent('mousedown', { bubbles: true, cancelable: true });
      target.dispatchEvent(press);
      expect(press.defaultPrevented).toBe(true);
    }
    const inField = new MouseEvent('mousedown', { bubbles: true, cancelable: true });
    panel.input().dispatchEvent(inField);
    expect(inField.defaultPrevented).toBe(false);

    panel.input().blur();
    window.dispatchEvent(new FocusEvent('focus'));
    expect(document.activeElement).toBe(panel.input());
  });
});
