import { render } from 'preact';
import { afterEach, expect, it, vi } from 'vitest';
import { PanelStore } from '../src/panelStore.js';
import { SearchPanel } from '../src/SearchPanel.jsx';
import { installFakeBridge } from './panelHarness.jsx';

afterEach(() => vi.unstubAllGlobals());

// The page loads in a hidden window, which gets no frames, and the window may
// be shown and typed into as soon as the page has loaded.
it('holds the focus in the field as soon as it is drawn, before any frame', () => {
  installFakeBridge();
  vi.stubGlobal('fetch', vi.fn(() => new Promise(() => {})));
  const container = document.createElement('div');
  document.body.append(container);
  render(<SearchPanel store={new PanelStore()} />, container);
  expect(document.activeElement).toBe(container.querySelector('.input'));
  render(null, container);
  container.remove();
});
