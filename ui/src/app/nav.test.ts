import { describe, expect, it } from 'vitest';
import type { ItemRef } from '../library/types';
import { backIndex, pushTrail, trailLimit } from './nav';

const ref = (id: string, kind: 'checklist' | 'doc' = 'checklist'): ItemRef => ({ kind, id });

describe('back trail', () => {
  it('adds the active item, not the target, and nothing for the same item or no active item', () => {
    expect(pushTrail([], ref('A'), ref('B', 'doc'))).toEqual([ref('A')]);
    expect(pushTrail([ref('A')], ref('B'), ref('B'))).toEqual([ref('A')]);
    expect(pushTrail([], null, ref('B'))).toEqual([]);
    // Same id, other kind: a different item.
    expect(pushTrail([], ref('X', 'doc'), ref('X'))).toEqual([ref('X', 'doc')]);
  });

  it('keeps the most recent origins only', () => {
    let trail: ItemRef[] = [];
    for (let i = 0; i < 60; i++) trail = pushTrail(trail, ref(`I${i}`), ref(`I${i + 1}`));
    expect(trail).toHaveLength(trailLimit);
    expect(trail[0]).toEqual(ref('I10'));
    expect(trail[trailLimit - 1]).toEqual(ref('I59'));
  });

  it('goes back to the last entry that still exists', () => {
    const trail = [ref('A'), ref('B'), ref('C')];
    expect(backIndex(trail, () => true)).toBe(2);
    expect(backIndex(trail, (r) => r.id !== 'C')).toBe(1);
    expect(backIndex(trail, () => false)).toBe(-1);
  });
});
