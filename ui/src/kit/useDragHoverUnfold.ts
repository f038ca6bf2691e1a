// Folded folders open by themselves while something is held over them: a tree calls
// `hover(key, unfold)` as a drag passes over a folded node, `leave(key)` when the drag
// really leaves it, and `cancel()` when the drag ends. After `delay` ms over the same node,
// `unfold` runs. One node waits at a time: hovering another starts its own wait, and
// hovering the waiting node again does not start its wait over.
import { useCallback, useEffect, useMemo, useRef } from 'react';

export const unfoldDelay = 650;

export interface DragHoverUnfold {
  hover: (key: string, unfold: () => void) => void;
  leave: (key: string) => void;
  cancel: () => void;
}

export function useDragHoverUnfold(delay = unfoldDelay): DragHoverUnfold {
  const pending = useRef<{ key: string; timer: number } | null>(null);
  const cancel = useCallback(() => {
    if (pending.current) window.clearTimeout(pending.current.timer);
    pending.current = null;
  }, []);
  useEffect(() => cancel, [cancel]);
  return useMemo(
    () => ({
      hover: (key: string, unfold: () => void) => {
        if (pending.current?.key === key) return;
        cancel();
        const timer = window.setTimeout(() => {
          pending.current = null;
          unfold();
        }, delay);
        pending.current = { key, timer };
      },
      leave: (key: string) => {
        if (pending.current?.key === key) cancel();
      },
      cancel,
    }),
    [cancel, delay],
  );
}
