import { describe, expect, test } from 'vitest';
import { filesLabel, linkedHint, linkedLabel, tooMuchWarning } from './texts';

describe('the export dialog’s switches', () => {
  test('six names are listed and the rest counted', () => {
    const seven = ['A', 'B', 'C', 'D', 'E', 'F', 'G'];
    expect(linkedHint(seven, true)).toBe(
      'A, B, C, D, E, F, and 1 more. They come as pages in the same file, so the links work.',
    );
    expect(linkedHint(seven.slice(0, 6), false)).toBe(
      'A, B, C, D, E, F. Left out, links to them become plain words.',
    );
  });

  test.each([
    [1, null, 'Include 1 attached file'],
    [2, '1.5 KB', 'Include 2 attached files (1.5 KB)'],
  ])('%i files, size %s', (n, size, label) => {
    expect(filesLabel(n, size)).toBe(label);
  });

  test('one item is singular; a hub is named only past two links', () => {
    expect(linkedLabel(1)).toBe('Include the 1 item this links to');
    expect(tooMuchWarning('Index', 2).startsWith("That's a lot to bring along. Links")).toBe(true);
    expect(tooMuchWarning('Index', 9)).toContain(
      '— most of it comes through “Index”, which links to 9 items. Links',
    );
  });
});
