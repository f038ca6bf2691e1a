import { describe, expect, it } from 'vitest';
import { Echoes } from './echoes';

describe('echoes of sent texts', () => {
  it('a late echo of an earlier keystroke is not an outside change', () => {
    const e = new Echoes();
    e.sent('a');
    e.sent('ab');
    // The library answers "a" while the editor already holds "ab".
    expect(e.take('a')).toBe(true);
    expect(e.take('ab')).toBe(true);
    // Once taken, the same text again is an outside change (someone reverted it).
    expect(e.take('a')).toBe(false);
  });
  it('an echo forgets the older texts', () => {
    const e = new Echoes();
    e.sent('a');
    e.sent('ab');
    e.sent('abc');
    expect(e.take('ab')).toBe(true);
    expect(e.take('a')).toBe(false);
    expect(e.take('abc')).toBe(true);
  });
  it('a text never sent is an outside change; only the newest texts are kept', () => {
    const e = new Echoes(2);
    e.sent('1');
    e.sent('2');
    e.sent('3');
    expect(e.take('other')).toBe(false);
    expect(e.take('1')).toBe(false);
    expect(e.take('2')).toBe(true);
  });
});
