import { useLayoutEffect } from 'preact/hooks';

// The glass box's drop shadow falls beside and below it. Beside it lies only
// the window's edge (the box is as wide as the window), so once the box also
// reaches the bottom edge, as with a long list, none of the shadow is on view;
// yet drawing without a graphics processor blurs it again for every frame that
// repaints the box. The box is marked while that holds, and the style sheet
// drops the shadow then.
export function useShadowOnlyWhereSeen(boxRef) {
  useLayoutEffect(() => {
    const box = boxRef.current;
    const mark = () => {
      box.toggleAttribute('data-fills-window', box.getBoundingClientRect().bottom >= window.innerHeight - 1);
    };
    mark();
    // Reported after layout and before paint, so no frame shows the wrong shadow.
    const observer = new ResizeObserver(mark);
    observer.observe(box);
    observer.observe(document.documentElement);
    return () => observer.disconnect();
  }, [boxRef]);
}
