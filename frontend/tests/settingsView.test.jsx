import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { mountPanelWithFakes, settle, unmountPanelWithFakes } from './panelHarness.jsx';

let bridge;
let panel;

const DEFAULTS = ['/home/u/Desktop', '/home/u/Documents', '/home/u/Downloads'];

beforeEach(async () => {
  ({ bridge, panel } = await mountPanelWithFakes());
});

afterEach(() => unmountPanelWithFakes(panel));

async function answerSettings(fields = {}) {
  bridge.lastCallOf('LoadSettings').resolve({
    folders: [],
    excludedFolders: [],
    hiddenFiles: false,
    ignoredFiles: false,
    defaultFolders: DEFAULTS,
    damage: null,
    ...fields,
  });
  await settle();
}

async function openSettings() {
  await panel.key(',', { ctrlKey: true });
  await settle();
}

const listed = (section) =>
  [...panel.findAll('.settings-section')[section].querySelectorAll('.settings-path')].map((path) => path.textContent);
const stored = () => JSON.parse(bridge.lastCallOf('SaveSettings').args[0]);
const viewKey = async (key, init = {}) => {
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
  document.activeElement.dispatchEvent(event);
  await settle();
  return event;
};

describe('the syntax hint', () => {
  it('shows under the empty, focused field only', async () => {
    expect(panel.find('.query-hint').textContent).toContain('ext:pdf');
    await panel.type('budget');
    expect(panel.find('.query-hint')).toBeNull();
    await panel.type('');
    panel.input().blur();
    await settle();
    expect(panel.find('.query-hint')).toBeNull();
  });
});

describe('settings view', () => {
  it('opens with Ctrl+, or the gear, takes the keyboard, keeps Tab inside and closes with Escape', async () => {
    await answerSettings();
    const ctrlComma = await panel.key(',', { ctrlKey: true });
    await settle();
    expect(ctrlComma.defaultPrevented).toBe(true);
    const view = panel.find('.settings');
    expect(view).not.toBeNull();
    expect(view.contains(document.activeElement)).toBe(true);
    expect(panel.find('.query-hint')).toBeNull();

    const controls = [...view.querySelectorAll('button, input')];
    controls.at(-1).focus();
    await viewKey('Tab');
    expect(document.activeElement).toBe(controls[0]);
    await viewKey('Tab', { shiftKey: true });
    expect(document.activeElement).toBe(controls.at(-1));

    await viewKey('Escape');
    expect(panel.find('.settings')).toBeNull();
    expect(document.activeElement).toBe(panel.input());
    expect(bridge.App.HideWindow).not.toHaveBeenCalled();

    await panel.click('.settings-open');
    expect(panel.find('.settings')).not.toBeNull();
  });

  it('lists the default folders until the user makes the list their own', async () => {
    await answerSettings();
    await openSettings();
    expect(listed(0)).toEqual(DEFAULTS);
    await panel.click(panel.find('[aria-label="Remove /home/u/Documents"]'));
    expect(stored()).toEqual({
      folders: ['/home/u/Desktop', '/home/u/Downloads'],
      excludedFolders: [],
      hiddenFiles: false,
      ignoredFiles: false,
    });
    expect(listed(0)).toEqual(['/home/u/Desktop', '/home/u/Downloads']);
  });

  it('adds a folder searched and one never searched, and flips the switches', async () => {
    await answerSettings({ folders: ['/home/u/src'] });
    await openSettings();
    await panel.click(panel.findAll('.settings-add')[0]);
    await panel.answer(bridge.lastCallOf('SelectFolder'), '/home/u/papers');
    expect(stored().folders).toEqual(['/home/u/src', '/home/u/papers']);
    await panel.click(panel.findAll('.settings-add')[1]);
    await panel.answer(bridge.lastCallOf('SelectFolder'), '/home/u/src/old');
    expect(stored().excludedFolders).toEqual(['/home/u/src/old']);
    await panel.click(panel.findAll('.settings-switch input')[0]);
    expect(stored().hiddenFiles).toBe(true);
    await panel.click(panel.findAll('.settings-switch input')[1]);
    expect(stored()).toEqual({
      folders: ['/home/u/src', '/home/u/papers'],
      excludedFolders: ['/home/u/src/old'],
      hiddenFiles: true,
      ignoredFiles: true,
    });
  });

  it('searches the query again once a change is stored', async () => {
    await answerSettings();
    await panel.type('budget');
    await panel.wait(300);
    await panel.answer(bridge.lastCallOf('Search'), []);
    await openSettings();
    await panel.click(panel.findAll('.settings-switch input')[0]);
    expect(bridge.callsOf('Search')).toHaveLength(1);
    await panel.answer(bridge.lastCallOf('SaveSettings'), null);
    expect(bridge.callsOf('Search')).toHaveLength(2);
    expect(bridge.lastCallOf('Search').args[0]).toBe('budget');
  });

  it('says why a change was not stored and shows what is stored', async () => {
    await answerSettings();
    await openSettings();
    await panel.click(panel.findAll('.settings-switch input')[0]);
    bridge.lastCallOf('SaveSettings').reject('cannot write /x: Read-only file system');
    await settle();
    expect(panel.find('.settings .notice-failed').textContent).toBe(
      'Could not save the settings: cannot write /x: Read-only file system',
    );
    expect(panel.findAll('.settings-switch input')[0].checked).toBe(false);
  });

  it('says in the panel that the stored settings are damaged', async () => {
    await answerSettings({ damage: '/home/u/.config/lintrove/settings.json is not used: it is not JSON' });
    expect(panel.find('.notice-failed').textContent).toBe(
      '/home/u/.config/lintrove/settings.json is not used: it is not JSON',
    );
  });
});
