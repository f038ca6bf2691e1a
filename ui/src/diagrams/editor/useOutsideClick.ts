// Closes a menu on a press outside it and outside the button that opened it (the
// menu's parent), so a press on the opener toggles the menu instead of reopening it.
import { useEffect, useRef } from 'react';

export function useOutsideClick<T extends HTMLElement>(onOutside: () => void) {
  const ref = useRef<T>(null);
  const latest = useRef(onOutside);
  latest.current = onOutside;
  useEffect(() => {
    const onDown = (e: MouseEvent) => {
      const node = ref.current;
      const opener = node?.parentElement;
      if (node && opener && !opener.contains(e.target as Node)) latest.current();
    };
    window.addEventListener('mousedown', onDown, true);
    return () => window.removeEventListener('mousedown', onDown, true);
  }, []);
  return ref;
}
