import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { NAME_PER_ICON } from '../src/fileIcon.js';
import { fileIconUrl } from '../src/FileIcon.jsx';
import { installFakeBridge, mountPanel, settle } from './panelHarness.jsx';

let panel;
const offsetHeight = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'offsetHeight');

beforeEach(() => {
  vi.useFakeTimers();
  installFakeBridge();
  vi.stubGlobal('fetch', vi.fn(() => new Promise(() => {})));
});

afterEach(() => {
  Object.defineProperty(HTMLElement.prototype, 'offsetHeight', offsetHeight);
  panel.unmount();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

it('lays out a hidden row of every icon once after start, inside the panel, and leaves nothing behind', async () => {
  // What a layout of the page would see when the warm-up asks for one.
  const layouts = [];
  Object.defineProperty(HTMLElement.prototype, 'offsetHeight', {
    configurable: true,
    get() {
      layouts.push({
        inPanel: Boolean(this.closest('.glass-box')),
        hidden: this.style.visibility === 'hidden',
        icons: [...this.querySelectorAll('img.file-icon-image')].map((icon) => icon.getAttribute('src')),
      });
      return 0;
    },
  });
  panel = await mountPanel();
  await panel.wait(0);
  await settle();

  expect(layouts).toHaveLength(1);
  expect(layouts[0]).toMatchObject({ inPanel: true, hidden: true });
  expect(new Set(layouts[0].icons)).toEqual(new Set(NAME_PER_ICON.map(fileIconUrl)));
  expect(panel.find('div[aria-hidden]')).toBeNull();
  expect(panel.rows()).toHaveLength(0);
});
