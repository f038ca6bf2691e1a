import { describe, expect, it } from 'vitest';
import { contentsEntries, foldsToRemember, foldSwitch, loadFolds, readFolds, saveFolds } from './folds';

describe('fold memory', () => {
  it.each([
    [null, []],
    ['["Setup"," Teardown "]', ['Setup', ' Teardown ']],
    ['not json', []],
    ['{"a":1}', []],
    ['"Setup"', []],
    ['["Setup", 3, null, "Run"]', ['Setup', 'Run']],
  ])('%j reads as %j', (raw, expected) => {
    expect(readFolds(raw)).toEqual(expected);
  });

  it('stores the closed headings and removes the key when none is closed', () => {
    localStorage.clear();
    saveFolds(localStorage, 'd1', ['A', 'B']);
    expect(localStorage.getItem('vandrel:folds:d1')).toBe('["A","B"]');
    expect(loadFolds(localStorage, 'd1')).toEqual(['A', 'B']);
    saveFolds(localStorage, 'd1', []);
    expect(localStorage.getItem('vandrel:folds:d1')).toBeNull();
  });
});

describe('fold memory while a long doc is drawn', () => {
  const drawn = [
    { heading: 'Setup', open: true }, // remembered closed, opened since
    { heading: 'Stage', open: false },
  ];
  it.each([
    // Folds further down that are not drawn yet keep their memory ...
    { complete: false, expected: ['Stage', 'Teardown'] },
    // ... and once the whole doc is drawn, a remembered heading no longer there is dropped.
    { complete: true, expected: ['Stage'] },
  ])('complete: $complete', ({ complete, expected }) => {
    expect(foldsToRemember(['Setup', 'Teardown'], drawn, complete)).toEqual(expected);
  });
});

describe('contents row', () => {
  const h = (id: string, level: number, text: string) => ({ id, level, text });
  it.each([
    ['one heading: no row', [h('section-1', 1, 'A')], []],
    [
      'two headings',
      [h('section-1', 1, 'A'), h('section-2', 1, ' B ')],
      [h('section-1', 1, 'A'), h('section-2', 1, 'B')],
    ],
    [
      'only level 3',
      [h('section-1', 3, 'A'), h('section-2', 3, 'B'), h('section-3', 3, 'C')],
      [h('section-1', 3, 'A'), h('section-2', 3, 'B'), h('section-3', 3, 'C')],
    ],
    ['the smallest level wins', [h('section-1', 2, 'A'), h('section-2', 1, 'B'), h('section-3', 2, 'C')], []],
    [
      'blank headings are left out',
      [h('section-1', 1, ' '), h('section-2', 1, 'B'), h('section-3', 1, 'C')],
      [h('section-2', 1, 'B'), h('section-3', 1, 'C')],
    ],
  ])('%s', (_name, headings, expected) => {
    expect(contentsEntries(headings)).toEqual(expected);
  });

  it.each([
    [[], 'Fold all'],
    [[{ open: true }, { open: false }], 'Fold all'],
    [[{ open: false }, { open: false }], 'Open all'],
  ])('fold switch for %j reads %j', (folds, label) => {
    expect(foldSwitch(folds).label).toBe(label);
  });
});
