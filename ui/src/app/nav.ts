// The back trail of the main window: where the user came from by following links.
import type { ItemRef } from '../library/types';

export const trailLimit = 50;

const same = (a: ItemRef, b: ItemRef) => a.kind === b.kind && a.id === b.id;

/** The trail after following a link from `active` to `target`. */
export function pushTrail(trail: readonly ItemRef[], active: ItemRef | null, target: ItemRef): ItemRef[] {
  if (!active || same(active, target)) return trail as ItemRef[];
  const next = [...trail, { kind: active.kind, id: active.id }];
  return next.length > trailLimit ? next.slice(next.length - trailLimit) : next;
}

/** Index of the last entry that still exists, or -1. */
export function backIndex(trail: readonly ItemRef[], exists: (ref: ItemRef) => boolean): number {
  for (let i = trail.length - 1; i >= 0; i--) if (exists(trail[i])) return i;
  return -1;
}
