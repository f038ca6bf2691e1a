import { describe, expect, it } from 'vitest';
import type { SearchResult } from '../host/search';
import { isSwitcherShortcut, switcherKey } from './keys';
import { groupByProject, snippetParts } from './present';

const hit = (projectId: string, itemId: string): SearchResult => ({
  projectId,
  projectName: projectId.toUpperCase(),
  kind: 'checklist',
  itemId,
  itemName: itemId,
  field: 'name',
  snippet: itemId,
  ranges: [],
});

describe('snippetParts', () => {
  it.each([
    ['plain', 'breaker panel', [], [['breaker panel', false]]],
    [
      'two hits',
      'the breaker panel',
      [
        [4, 11],
        [12, 17],
      ],
      [
        ['the ', false],
        ['breaker', true],
        [' ', false],
        ['panel', true],
      ],
    ],
    // A surrogate pair counts two units, as the engine counts.
    [
      'after an emoji',
      '😀 café',
      [[3, 7]],
      [
        ['😀 ', false],
        ['café', true],
      ],
    ],
    [
      'out of order and overlapping',
      'abcdef',
      [
        [3, 5],
        [0, 2],
        [1, 4],
      ],
      [
        ['abcde', true],
        ['f', false],
      ],
    ],
    [
      'past the end',
      'abc',
      [
        [1, 99],
        [5, 6],
      ],
      [
        ['a', false],
        ['bc', true],
      ],
    ],
  ] as const)('%s', (_, snippet, ranges, parts) => {
    expect(snippetParts(snippet, ranges).map((p) => [p.text, p.hit])).toEqual(parts);
  });
});

describe('groupByProject', () => {
  it('groups in the order of each project’s best result and numbers the flat list by groups', () => {
    const { groups, flat } = groupByProject([hit('b', '1'), hit('a', '2'), hit('b', '3')]);
    expect(groups.map((g) => g.projectId)).toEqual(['b', 'a']);
    expect(flat.map((r) => r.itemId)).toEqual(['1', '3', '2']);
    expect(groups[1].results[0].index).toBe(2);
  });
});

describe('switcher keys', () => {
  const key = (k: string, mods: Partial<KeyboardEvent> = {}) =>
    ({ key: k, altKey: false, metaKey: false, ctrlKey: false, shiftKey: false, ...mods }) as KeyboardEvent;
  it.each([
    [key('k', { ctrlKey: true }), false, true],
    [key('K', { ctrlKey: true }), false, true],
    [key('k', { metaKey: true }), true, true],
    [key('k', { metaKey: true }), false, false],
    [key('k', { ctrlKey: true }), true, false],
    [key('k', { ctrlKey: true, shiftKey: true }), false, false],
    [key('k'), false, false],
  ])('shortcut %#', (e, apple, opens) => expect(isSwitcherShortcut(e, apple)).toBe(opens));

  it.each([
    ['ArrowDown', 3, 2, { kind: 'move', to: 0 }],
    ['ArrowUp', 3, 0, { kind: 'move', to: 2 }],
    ['ArrowDown', 0, 0, { kind: 'none' }],
    ['Enter', 3, 1, { kind: 'open' }],
    ['Enter', 0, 0, { kind: 'none' }],
    ['Escape', 0, 0, { kind: 'close' }],
    ['a', 3, 0, { kind: 'none' }],
  ])('%s with %i results at %i', (k, count, selected, does) => {
    expect(switcherKey(key(k), count, selected)).toEqual(does);
  });
});
