// A page's head stays pinned at the top while its body scrolls; the head's height is
// published on the page as --vdl-pinned, so what scrolls into view stops below it.
// `const { page, head } = usePinnedHead(Math.floor)`, then `ref={page}` on the page and
// `ref={head}` on its head.
import { useLayoutEffect, useRef } from 'react';

/**
 * Refs for the page and its head. `round` turns the head's fractional height into whole
 * pixels: down where rows should tuck under the head's edge, up where nothing may.
 */
export function usePinnedHead(round: (height: number) => number) {
  const page = useRef<HTMLDivElement>(null);
  const head = useRef<HTMLElement>(null);
  const rounding = useRef(round);
  rounding.current = round;
  useLayoutEffect(() => {
    const h = head.current;
    const p = page.current;
    if (!h || !p) return;
    const publish = () =>
      p.style.setProperty('--vdl-pinned', `${rounding.current(h.getBoundingClientRect().height)}px`);
    publish();
    const observer = new ResizeObserver(publish);
    observer.observe(h);
    return () => observer.disconnect();
  }, []);
  return { page, head };
}
