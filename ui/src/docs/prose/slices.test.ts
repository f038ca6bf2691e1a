// Slicing a long rendered text: every block drawn once, in order, each slice near the budget.
import { describe, expect, it } from 'vitest';
import type { MarkdownNode } from '../../host/markdown';
import { sliceRanges, weight } from './slices';

const section = (rows: number): MarkdownNode =>
  [
    'details',
    { open: true },
    ['summary', ['h2', 'S']],
    ['table', ...Array.from({ length: rows }, () => ['tr', ['td', 'x']])],
  ] as MarkdownNode;

describe('sliceRanges', () => {
  it.each([
    { name: 'empty', nodes: [] as MarkdownNode[], budget: 10, expected: [] },
    {
      name: 'small text in one slice',
      nodes: ['a', 'b', 'c'] as MarkdownNode[],
      budget: 10,
      expected: [[0, 3]],
    },
    // A block heavier than the budget stands alone rather than being split.
    {
      name: 'a heavy block alone',
      nodes: ['a', section(50), 'b'] as MarkdownNode[],
      budget: 20,
      expected: [
        [0, 2],
        [2, 3],
      ],
    },
  ])('$name', ({ nodes, budget, expected }) => {
    expect(sliceRanges(nodes, budget)).toEqual(expected);
  });

  it('covers a long text contiguously, each slice about the budget', () => {
    const nodes = Array.from({ length: 2000 }, (_, i) => section(i % 7));
    const ranges = sliceRanges(nodes, 300);
    expect(ranges[0][0]).toBe(0);
    expect(ranges[ranges.length - 1][1]).toBe(nodes.length);
    for (let i = 1; i < ranges.length; i++) expect(ranges[i][0]).toBe(ranges[i - 1][1]);
    const most = Math.max(...nodes.map(weight));
    for (const [a, b] of ranges.slice(0, -1)) {
      const w = nodes.slice(a, b).reduce((n, x) => n + weight(x), 0);
      expect(w).toBeGreaterThanOrEqual(300);
      expect(w).toBeLessThan(300 + most);
    }
  });
});
