import { describe, expect, it } from 'vitest';
import {
  arrange,
  childrenOf,
  countInside,
  deriveFolders,
  edgeScrollStep,
  folderDropAllowed,
  isFolded,
  itemsLabel,
  toggleFold,
  type Listed,
} from './sidebarModel';

const item = (key: string, name: string, extra: Partial<Listed> = {}): Listed => ({ key, name, ...extra });

describe('arranging a list', () => {
  const names = (xs: Listed[]) => xs.map((x) => x.name);
  it('by name compares digit runs as numbers and ignores letter case', () => {
    const list = [
      item('1', 'Step 10'),
      item('2', 'apple'),
      item('3', 'Step 2'),
      item('4', 'Banana'),
      item('5', 'Apple'),
    ];
    expect(names(arrange(list, 'name'))).toEqual(['apple', 'Apple', 'Banana', 'Step 2', 'Step 10']);
  });

  it('by time: never-changed items count as oldest; "recent" is the exact reverse', () => {
    const list = [
      item('a', 'never 1'),
      item('b', 'mid', { updatedAt: '2025-02-01T00:00:00.000Z' }),
      item('c', 'never 2'),
      item('d', 'new', { updatedAt: '2025-03-01T00:00:00.000Z' }),
    ];
    expect(names(arrange(list, 'oldest'))).toEqual(['never 1', 'never 2', 'mid', 'new']);
    expect(names(arrange(list, 'recent'))).toEqual(['new', 'mid', 'never 2', 'never 1']);
    expect(names(arrange(list, 'added'))).toEqual(['never 1', 'mid', 'never 2', 'new']);
  });
});

describe('folders of a list', () => {
  it('derives stored paths, then item folders with their ancestors first', () => {
    const items = [item('1', 'x', { group: 'Venue/Floors/Ground' }), item('2', 'y', { group: 'Setup' })];
    expect(deriveFolders(['Setup', 'Empty'], items)).toEqual([
      'Setup',
      'Empty',
      'Venue',
      'Venue/Floors',
      'Venue/Floors/Ground',
    ]);
  });

  it('lists children, ordered by name only when arranged by name', () => {
    const all = ['b', 'A 10', 'a/x', 'A 2'];
    expect(childrenOf(all, null, 'added')).toEqual(['b', 'A 10', 'A 2']);
    expect(childrenOf(all, null, 'name')).toEqual(['A 2', 'A 10', 'b']);
    expect(childrenOf(all, 'a', 'name')).toEqual(['a/x']);
  });

  it('counts items in a folder and below, not in look-alike siblings', () => {
    const items = [
      item('1', 'x', { group: 'a' }),
      item('2', 'y', { group: 'a/b' }),
      item('3', 'z', { group: 'ab' }),
    ];
    expect(countInside(items, 'a')).toBe(2);
  });

  it.each([
    ['a', 'a/b', false],
    ['a', 'a', false],
    ['a/b', 'a', false],
    ['a/b', null, true],
    ['a', null, false],
    ['a', 'c', true],
    ['a/b', 'ab', true],
  ])('dropping folder %s into %s allowed: %s', (dragged, target, want) => {
    expect(folderDropAllowed(dragged, target)).toBe(want);
  });
});

describe('fold state', () => {
  it('folds file and linked folders by default, opens the rest', () => {
    expect(isFolded({}, 'file/a')).toBe(true);
    expect(isFolded({}, 'linked:/x')).toBe(true);
    expect(isFolded({}, 'folder:/x:y')).toBe(true);
    expect(isFolded({}, 'checklist/a')).toBe(false);
    expect(isFolded({}, 'Files')).toBe(false);
  });

  it('collapsing Files resets its folders to folded; opening does not', () => {
    let folds = toggleFold({}, 'file/a'); // opened
    folds = toggleFold(folds, 'checklist/x'); // folded
    expect(isFolded(folds, 'file/a')).toBe(false);
    folds = toggleFold(folds, 'Files');
    expect(isFolded(folds, 'Files')).toBe(true);
    expect(isFolded(folds, 'file/a')).toBe(true);
    expect(isFolded(folds, 'checklist/x')).toBe(true);
    folds = toggleFold(folds, 'Files');
    expect(isFolded(folds, 'file/a')).toBe(true);
  });

  it('collapsing External folders resets linked folders and their subfolders', () => {
    let folds = toggleFold(toggleFold({}, 'linked:/a'), 'folder:/a:b');
    folds = toggleFold(folds, 'External folders');
    expect(isFolded(folds, 'linked:/a')).toBe(true);
    expect(isFolded(folds, 'folder:/a:b')).toBe(true);
  });
});

describe('edge scrolling', () => {
  it.each([
    // area 0…400: zone 56
    [200, 0, 400, 0],
    [0, 0, 400, -16],
    [28, 0, 400, -8],
    [55, 0, 400, -1],
    [400, 0, 400, 16],
    [372, 0, 400, 8],
    [-5, 0, 400, 0],
    // a small area: zone is a quarter of its height (25)
    [0, 0, 100, -16],
    [10, 0, 100, -10],
  ])('pointer at %s in %s+%s scrolls %s', (y, top, h, want) => {
    expect(edgeScrollStep(y, top, h)).toBe(want);
  });
});

it('names item counts in the singular for one', () => {
  expect([0, 1, 2].map(itemsLabel)).toEqual(['0 items', '1 item', '2 items']);
});
