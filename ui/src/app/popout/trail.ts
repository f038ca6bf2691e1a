// The back trail of a pop-out: like the main window's, but it changes only when an item
// this window asked for arrives, and drawings never enter it.
import type { ItemRef } from '../../library/types';
import { pushTrail } from '../nav';

const same = (a: ItemRef, b: ItemRef) => a.kind === b.kind && a.id === b.id;

/** The trail after the window moved from `from` to `next`; `back` when it was a step back. */
export function moveTrail(
  trail: readonly ItemRef[],
  from: ItemRef | null,
  next: ItemRef,
  back: boolean,
): ItemRef[] {
  if (next.kind === 'diagram') return trail as ItemRef[];
  if (back) {
    for (let i = trail.length - 1; i >= 0; i--) if (same(trail[i], next)) return trail.slice(0, i);
    return trail as ItemRef[];
  }
  return pushTrail(trail, from && from.kind !== 'diagram' ? from : null, next);
}
