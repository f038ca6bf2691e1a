import { describe, expect, it } from 'vitest';
import { ChangeSet, Text } from '@codemirror/state';
import { changedPart } from './changedPart';

// Applying the part to the old text as the engine does must give the new text.
const apply = (text: string, e: { from: number; to: number; insert: string }) =>
  text.slice(0, e.from) + e.insert + text.slice(e.to);

describe('changedPart', () => {
  const before = 'one 😀 two\nthree — four\nfive';
  const cases: [string, Parameters<typeof ChangeSet.of>[0], { from: number; to: number; insert: string }][] =
    [
      ['a key typed at the start', { from: 0, insert: 'x' }, { from: 0, to: 0, insert: 'x' }],
      // "😀" is two UTF-16 units, as the engine counts them.
      ['a key after an astral character', { from: 6, insert: '!' }, { from: 6, to: 6, insert: '!' }],
      [
        'a deletion at the end',
        { from: before.length - 4, to: before.length },
        { from: 24, to: 28, insert: '' },
      ],
      ['a replaced line break', { from: 10, to: 11, insert: ' ' }, { from: 10, to: 11, insert: ' ' }],
      [
        'two changes at once (several cursors) become one span',
        [
          { from: 0, insert: '- ' },
          { from: 11, insert: '- ' },
        ],
        { from: 0, to: 11, insert: '- one 😀 two\n- ' },
      ],
    ];
  it.each(cases)('%s', (_, spec, expected) => {
    const old = Text.of(before.split('\n'));
    const changes = ChangeSet.of(spec, old.length);
    const next = changes.apply(old);
    const part = changedPart(changes, old, next);
    expect(part).toEqual({ ...expected, length: before.length });
    expect(apply(before, part)).toBe(next.toString());
  });
});
