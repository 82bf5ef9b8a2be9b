import { useLayoutEffect } from 'preact/hooks';
import * as bridge from './bridge.js';

const ignore = () => {};

// Tells the native side where the glass box is, whenever its place or size
// changes, in whole pixels that cover all of it: the window takes the pointer
// only there, and on a screen without a compositor it is cut to the box,
// since every pixel the page leaves clear would come out black there.
export function usePanelShape(boxRef) {
  useLayoutEffect(() => {
    const box = boxRef.current;
    let reported = '';
    const report = () => {
      const { left, top, right, bottom } = box.getBoundingClientRect();
      const x = Math.floor(left);
      const y = Math.floor(top);
      const radius = Math.round(parseFloat(getComputedStyle(box).borderTopLeftRadius) || 0);
      const shape = [x, y, Math.ceil(right) - x, Math.ceil(bottom) - y, radius];
      if (shape.join(' ') === reported) return;
      reported = shape.join(' ');
      bridge.SetPanelShape(...shape).catch(ignore);
    };
    report();
    const observer = new ResizeObserver(report);
    observer.observe(box);
    // The box keeps its size but moves as the window is resized.
    window.addEventListener('resize', report);
    return () => {
      observer.disconnect();
      window.removeEventListener('resize', report);
    };
  }, [boxRef]);
}
