import { describe, expect, it } from 'vitest';
import { interpretThreeWay } from './conventions';

describe('three-way question', () => {
  const labels = { yesLabel: 'Replace', noLabel: 'Keep both', cancelLabel: 'Cancel' };
  it.each([
    ['Yes', 'yes'],
    ['Replace', 'yes'],
    ['No', 'no'],
    ['Keep both', 'no'],
    ['Cancel', 'cancel'],
    ['', 'cancel'],
    ['Ok', 'cancel'],
  ])('answer %j is %s', (answer, expected) => {
    expect(interpretThreeWay(answer, labels)).toBe(expected);
  });
});
