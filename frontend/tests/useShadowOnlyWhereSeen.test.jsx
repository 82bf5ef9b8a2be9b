import { render } from 'preact';
import { useRef } from 'preact/hooks';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useShadowOnlyWhereSeen } from '../src/useShadowOnlyWhereSeen.js';

function Box() {
  const boxRef = useRef(null);
  useShadowOnlyWhereSeen(boxRef);
  return <div class="glass-box" ref={boxRef} />;
}

describe('the glass box drop shadow', () => {
  let container;
  let observers;
  let boxBottom;

  beforeEach(() => {
    observers = [];
    vi.stubGlobal(
      'ResizeObserver',
      class {
        constructor(callback) {
          this.callback = callback;
          this.targets = [];
          observers.push(this);
        }
        observe(target) {
          this.targets.push(target);
        }
        disconnect() {
          this.targets = [];
        }
      },
    );
    vi.stubGlobal('innerHeight', 400);
    boxBottom = 64;
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(() => ({ bottom: boxBottom }));
    container = document.createElement('div');
    document.body.append(container);
  });

  afterEach(() => {
    render(null, container);
    container.remove();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  const box = () => container.querySelector('.glass-box');
  const resize = (bottom, height = window.innerHeight) => {
    boxBottom = bottom;
    vi.stubGlobal('innerHeight', height);
    for (const observer of observers) observer.callback([]);
  };

  it('is dropped only while the box reaches the bottom of the window, and watches both', async () => {
    await act(() => render(<Box />, container));
    expect(box().hasAttribute('data-fills-window')).toBe(false);
    expect(observers[0].targets).toEqual([box(), document.documentElement]);

    resize(400);
    expect(box().hasAttribute('data-fills-window')).toBe(true);
    // A taller window below a box at its own full height shows the shadow again.
    resize(475, 700);
    expect(box().hasAttribute('data-fills-window')).toBe(false);
  });

  it('stops watching when the panel goes', async () => {
    await act(() => render(<Box />, container));
    await act(() => render(null, container));
    expect(observers[0].targets).toEqual([]);
  });
});
