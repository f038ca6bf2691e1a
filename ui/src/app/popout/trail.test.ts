import { describe, expect, it } from 'vitest';
import type { ItemRef } from '../../library/types';
import { moveTrail } from './trail';

const c = (id: string): ItemRef => ({ kind: 'checklist', id });
const d = (id: string): ItemRef => ({ kind: 'doc', id });
const g = (id: string): ItemRef => ({ kind: 'diagram', id });

describe('a pop-out moving and going back', () => {
  it.each([
    ['a move adds where it came from', [c('a')], d('b'), c('x'), false, [c('a'), d('b')]],
    ['a move from a drawing adds nothing', [c('a')], g('g'), d('x'), false, [c('a')]],
    ['a move to a drawing leaves the trail', [c('a')], d('b'), g('g'), false, [c('a')]],
    ['a move to where it is adds nothing', [c('a')], d('b'), d('b'), false, [c('a')]],
    [
      'a step back cuts at the last equal entry',
      [c('a'), d('b'), c('a'), d('c')],
      d('x'),
      c('a'),
      true,
      [c('a'), d('b')],
    ],
    ['a step back to an item not on the trail leaves it', [c('a')], d('b'), d('z'), true, [c('a')]],
  ] as const)('%s', (_what, trail, from, next, back, expected) => {
    expect(moveTrail(trail, from, next, back)).toEqual(expected);
  });

  it('keeps the last 50 entries', () => {
    let trail: ItemRef[] = [];
    for (let i = 0; i < 60; i++) trail = moveTrail(trail, c(String(i)), c(String(i + 1)), false);
    expect(trail).toHaveLength(50);
    expect(trail[0]).toEqual(c('10'));
    expect(trail[49]).toEqual(c('59'));
  });
});
