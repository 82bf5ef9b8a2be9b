import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { found, installFakeBridge, mountPanel, results, settle } from './panelHarness.jsx';
import { versionEndpoint } from '../src/settings.js';

let bridge;
let panel;

const jsonAnswer = (body, status = 200) => () => Promise.resolve(new Response(JSON.stringify(body), { status }));

async function mountWithVersionAnswer(fetchImpl) {
  vi.stubGlobal('fetch', vi.fn(fetchImpl));
  panel = await mountPanel();
  await settle();
}

beforeEach(() => {
  vi.useFakeTimers();
  bridge = installFakeBridge();
  vi.stubGlobal('open', vi.fn());
});

afterEach(() => {
  panel.unmount();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const noticeShown = () => panel.find('.update-overlay') !== null;

describe('the version check', () => {
  it('asks the endpoint with a plain GET', async () => {
    await mountWithVersionAnswer(jsonAnswer({ min_version: '1.0.0' }));
    expect(fetch.mock.calls).toEqual([[versionEndpoint]]);
  });

  it('replaces the panel with the notice when this version is too old, even on a 404', async () => {
    await mountWithVersionAnswer(jsonAnswer({ min_version: '1.2.0', store_url: 'https://lintrove.app/get' }, 404));
    expect(noticeShown()).toBe(true);
    expect(panel.find('.bar')).toBeNull();
    expect(panel.find('.update-icon').textContent).toBe('\u{1F680}');
    expect(panel.find('.update-title').textContent).toBe('Update Required');
    expect(panel.find('.update-desc').innerHTML).toBe(
      'A new version is available. Please update to continue using the app. Visit <strong>lintrove.app</strong> to download the latest version.',
    );
    expect(panel.find('.update-btn').textContent).toBe('Download at lintrove.app \u2192');
    expect(panel.findAll('.glass-box > div').map((element) => element.className)).toEqual([
      'glass-layer-1',
      'glass-layer-2',
      'glass-specular',
      'update-overlay',
    ]);
  });

  it.each([
    ['an equal minimum', jsonAnswer({ min_version: '1.0.0', store_url: 'https://x' })],
    ['a lower minimum', jsonAnswer({ min_version: '0.9.9' })],
    ['a minimum that is a number', jsonAnswer({ min_version: 2 })],
    ['a document without a minimum', jsonAnswer({ store_url: 'https://x' })],
    ['a document that is not an object', jsonAnswer(['2.0.0'])],
    ['a null document', jsonAnswer(null)],
    ['a body that is not JSON', () => Promise.resolve(new Response('<html>oops</html>', { status: 500 }))],
    ['a refused connection', () => Promise.reject(new TypeError('Load failed'))],
  ])('stays silent and leaves the panel working for %s', async (_, answer) => {
    await mountWithVersionAnswer(answer);
    expect(noticeShown()).toBe(false);
    await panel.type('abc');
    await panel.wait(300);
    await panel.answer(bridge.lastCallOf('Search'), found(results(2)));
    expect(panel.rows()).toHaveLength(2);
  });

  it('shows the notice over a running search and makes every key do nothing', async () => {
    let answerVersion;
    await mountWithVersionAnswer(() => new Promise((resolve) => (answerVersion = resolve)));
    await panel.type('abc');
    const input = panel.input();
    answerVersion(new Response(JSON.stringify({ min_version: '9' })));
    await settle();
    expect(noticeShown()).toBe(true);
    await panel.wait(300);
    for (const key of ['Escape', 'Enter', 'ArrowDown']) panel.store.pressKey(key);
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    await settle();
    expect(bridge.App.HideWindow).not.toHaveBeenCalled();
    expect(bridge.callsOf('Search').map((call) => call.args)).toEqual([['abc', '']]);
    expect(noticeShown()).toBe(true);
  });
});

describe('the download button', () => {
  it.each([
    ['https://lintrove.app/download', 'https://lintrove.app/download'],
    ['http://lintrove.app/d?x=1', 'http://lintrove.app/d?x=1'],
    ['HTTPS://Lintrove.App', 'https://lintrove.app/'],
    ['file:///etc/passwd', null],
    ['javascript:alert(1)', null],
    ['lintrove://app/index.html', null],
    ['/relative/path', null],
    ['not a url', null],
    [42, null],
    [undefined, null],
  ])('with store_url %j opens %j', async (storeUrl, opened) => {
    await mountWithVersionAnswer(jsonAnswer({ min_version: '2.0.0', store_url: storeUrl }));
    await panel.click('.update-btn');
    if (opened === null) expect(window.open).not.toHaveBeenCalled();
    else expect(window.open.mock.calls).toEqual([[opened, '_blank']]);
    expect(noticeShown()).toBe(true);
  });
});
