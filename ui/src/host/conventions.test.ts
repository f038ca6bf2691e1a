import { describe, expect, it } from 'vitest';
import { errorText, interpretThreeWay, isConfirmed } from './conventions';

describe('reading dialog answers', () => {
  it('accepts a confirmation by standard name or custom label only', () => {
    expect(isConfirmed('Ok')).toBe(true);
    expect(isConfirmed('Delete', 'Delete')).toBe(true);
    expect(isConfirmed('Ok', 'Delete')).toBe(true);
    expect(isConfirmed('Cancel', 'Delete')).toBe(false);
    expect(isConfirmed('Delete')).toBe(false);
  });

  const labels = { yesLabel: 'Replace', noLabel: 'Keep both', cancelLabel: 'Cancel' };
  it.each([
    ['Yes', 'yes'],
    ['Replace', 'yes'],
    ['No', 'no'],
    ['Keep both', 'no'],
    ['Cancel', 'cancel'],
    ['', 'cancel'],
    ['Ok', 'cancel'],
  ] as const)('three-way answer %j is %s', (answer, expected) => {
    expect(interpretThreeWay(answer, labels)).toBe(expected);
  });

  it('shows an error by its message, whatever was thrown', () => {
    expect(errorText(new Error('No such file: /x'))).toBe('No such file: /x');
    expect(errorText({ message: 'from the host', code: 'failed' })).toBe('from the host');
    expect(errorText('plain text')).toBe('plain text');
    expect(errorText(42)).toBe('42');
  });
});
