// A page's head stays pinned at the top while its body scrolls; the head's height is
// published on the page as --vdl-pinned, so what scrolls into view stops below it. A
// checklist section's head, pinned below the page's, publishes its own height the same
// way on the section (as --vdl-section-pinned), and its step heads pin below both.
// `const { page, head } = usePinnedHead(Math.floor)`, then `ref={page}` on the page and
// `ref={head}` on its head.
import { useLayoutEffect, useRef } from 'react';

/**
 * Refs for the page and its head. `round` turns the head's fractional height into whole
 * pixels: down where rows should tuck under the head's edge, up where nothing may.
 * `property` is the variable the height is published as; `shown` says whether the head
 * is drawn now (the height is measured again each time it appears, and dropped while
 * it is gone).
 */
export function usePinnedHead<P extends HTMLElement = HTMLDivElement>(
  round: (height: number) => number,
  property = '--vdl-pinned',
  shown = true,
) {
  const page = useRef<P>(null);
  const head = useRef<HTMLElement>(null);
  const rounding = useRef(round);
  rounding.current = round;
  useLayoutEffect(() => {
    const h = head.current;
    const p = page.current;
    if (!shown || !h || !p) return;
    const publish = () =>
      p.style.setProperty(property, `${rounding.current(h.getBoundingClientRect().height)}px`);
    publish();
    const observer = new ResizeObserver(publish);
    observer.observe(h);
    return () => {
      observer.disconnect();
      p.style.removeProperty(property);
    };
  }, [property, shown]);
  return { page, head };
}
