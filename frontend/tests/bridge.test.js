import { afterEach, describe, expect, it, vi } from 'vitest';
import * as bridge from '../src/bridge.js';

afterEach(() => {
  delete window.lintrove;
});

describe('page-side bridge functions', () => {
  it.each([
    ['HideWindow', [], []],
    ['LoadConfig', [], []],
    ['SelectFolder', [], []],
    ['OpenInFinder', ['/a'], ['/a']],
    ['OpenInFinder', [], [null]],
    ['OpenFile', ['/a'], ['/a']],
    ['CopyPath', ['/a'], ['/a']],
    ['CopyFolderPath', ['/a'], ['/a']],
    ['SetPanelShape', [218, 20], ['218', '20']],
    ['SaveConfig', [''], ['']],
    ['SaveConfig', [], [null]],
    ['Search', ['q', '/d'], ['q', '/d']],
    ['Search', ['q'], ['q', null]],
    ['Search', [], [null, null]],
  ])('%s called with %j sends %j', async (method, given, sent) => {
    const native = vi.fn(() => Promise.resolve('answer'));
    window.lintrove = { App: { [method]: native } };
    await expect(bridge[method](...given)).resolves.toBe('answer');
    expect(native.mock.calls).toEqual([sent]);
  });

  it('turns a missing bridge into a rejected call', async () => {
    await expect(bridge.Search('q')).rejects.toBeInstanceOf(TypeError);
  });
});
