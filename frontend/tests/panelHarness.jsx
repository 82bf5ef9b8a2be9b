import { render } from 'preact';
import { act } from 'preact/test-utils';
import { vi } from 'vitest';
import { PanelStore } from '../src/panelStore.js';
import { SearchPanel } from '../src/SearchPanel.jsx';
import { METHODS } from './bridgeMethods.js';

// jsdom has no layout, so nothing ever resizes there.
globalThis.ResizeObserver ??= class {
  observe() {}
  disconnect() {}
};


// A stand-in for the native side of the bridge, behind the page's own half:
// every call stays pending until the test answers it, so tests decide the
// order in which answers arrive. Like the real one, it can send pieces before
// the answer.
export function installFakeBridge() {
  const calls = [];
  const App = {};
  for (const method of METHODS) {
    App[method] = vi.fn((...args) => {
      const call = { method, args, stopped: false };
      calls.push(call);
      return call;
    });
  }
  let receive = () => false;
  const byId = new Map();
  window.lintrove = {
    methods: METHODS,
    listen: (receiver) => {
      receive = receiver;
    },
    post: (text) => {
      const { id, method, args, stop } = JSON.parse(text);
      if (stop) {
        byId.get(id).stopped = true;
        return;
      }
      const call = App[method](...JSON.parse(args));
      byId.set(id, call);
      const send = (fields) => receive({ id, ...fields });
      Object.assign(call, {
        resolve: (value) => send({ outcome: 'resolve', value }),
        reject: (reason) => send({ outcome: 'reject', value: reason }),
        sendPiece: (value) => send({ piece: true, value }),
      });
    },
  };
  return {
    App,
    calls,
    callsOf: (method) => calls.filter((call) => call.method === method),
    lastCallOf: (method) => calls.filter((call) => call.method === method).at(-1),
  };
}

// Lets promise chains run to their end and the panel redraw.
export const settle = () =>
  act(async () => {
    for (let tick = 0; tick < 20; tick++) await Promise.resolve();
  });

// A search's answer as the native side sends it: the count of every hit and
// the rows the panel draws.
export const found = (records, count = records.length) => ({ count, records: records.slice(0, 50) });

export const results = (count, prefix = 'file') =>
  Array.from({ length: count }, (_, index) => ({
    path: `/home/u/Documents/${prefix}${index}.txt`,
    name: `${prefix}${index}.txt`,
    dir: '/home/u/Documents',
    snippet: '',
  }));

// The page's frames come only when a test asks for one (panel.frame()).
let frames = [];

export async function mountPanel() {
  frames = [];
  vi.stubGlobal('requestAnimationFrame', (callback) => frames.push(callback));
  const container = document.createElement('div');
  document.body.append(container);
  const store = new PanelStore();
  await act(() => render(<SearchPanel store={store} />, container));
  await settle();

  const input = () => container.querySelector('.input');
  const panel = {
    container,
    store,
    input,
    find: (selector) => container.querySelector(selector),
    findAll: (selector) => [...container.querySelectorAll(selector)],
    rows: () => [...container.querySelectorAll('.item')],
    activeRowIndex: () => panel.rows().findIndex((row) => row.classList.contains('item-active')),
    async type(text) {
      await act(() => {
        input().value = text;
        input().dispatchEvent(new Event('input', { bubbles: true }));
      });
    },
    // The key's event, to see whether the field's own handling was suppressed.
    async key(key, init = {}) {
      const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
      await act(() => {
        input().dispatchEvent(event);
      });
      return event;
    },
    async click(selectorOrElement) {
      const element =
        typeof selectorOrElement === 'string' ? container.querySelector(selectorOrElement) : selectorOrElement;
      await act(() => element.click());
      await settle();
    },
    async wait(ms) {
      await act(() => vi.advanceTimersByTime(ms));
    },
    async answer(call, value) {
      call.resolve(value);
      await settle();
    },
    // Runs what waits for the next frame, as the page's frame would.
    async frame() {
      await act(() => frames.splice(0).forEach((callback) => callback(performance.now())));
      await settle();
    },
    unmount() {
      render(null, container);
      container.remove();
    },
  };
  return panel;
}

// A panel on a fake bridge, with fake timers and no network or scrolling:
// what most panel tests start from. Pair with `unmountPanelWithFakes`.
export async function mountPanelWithFakes() {
  vi.useFakeTimers();
  const bridge = installFakeBridge();
  vi.stubGlobal('fetch', vi.fn(() => new Promise(() => {})));

  Element.prototype.scrollIntoView = vi.fn();
  const panel = await mountPanel();
  return { bridge, panel };
}

export function unmountPanelWithFakes(panel) {
  panel.unmount();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  delete Element.prototype.scrollIntoView;
}
