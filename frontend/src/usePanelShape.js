import { useLayoutEffect } from 'preact/hooks';
import * as bridge from './bridge.js';

const ignore = () => {};

// Tells the native side where the glass box is, whenever its height changes:
// on a screen without a compositor the window is cut to the box, since every
// pixel the page leaves clear would come out black there.
export function usePanelShape(boxRef) {
  useLayoutEffect(() => {
    const box = boxRef.current;
    let reported = '';
    const report = () => {
      const height = Math.ceil(box.getBoundingClientRect().bottom);
      const radius = Math.round(parseFloat(getComputedStyle(box).borderTopLeftRadius) || 0);
      const shape = `${height} ${radius}`;
      if (shape === reported) return;
      reported = shape;
      bridge.SetPanelShape(height, radius).catch(ignore);
    };
    report();
    const observer = new ResizeObserver(report);
    observer.observe(box);
    return () => observer.disconnect();
  }, [boxRef]);
}
