import { describe, expect, it } from 'vitest';
import { expectNewItem, takeNewItem } from './fresh';

describe('the item just made', () => {
  it('is taken once, by a page of its kind, while the request is recent', () => {
    expectNewItem('checklist', 1000);
    expect(takeNewItem('doc', 1100)).toBe(false);
    expect(takeNewItem('checklist', 1200)).toBe(true);
    expect(takeNewItem('checklist', 1300)).toBe(false);

    expectNewItem('doc', 1000);
    expect(takeNewItem('doc', 1000 + 60_000)).toBe(false);
  });
});
