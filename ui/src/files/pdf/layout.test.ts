// Which pages of a long PDF are near the view and which of them get a canvas.
import { describe, expect, it } from 'vitest';
import { maxCanvases, pagesNear, pagesToDraw, pageTops } from './layout';

const letter = { width: 612, height: 792 };
const pages = (n: number, size = letter) => Array.from({ length: n }, () => size);

describe('pagesNear', () => {
  const shown = pages(10_000);
  const tops = pageTops(shown);
  it.each([
    // An area not yet measured draws nothing, however long the document.
    { name: 'unmeasured', top: 0, height: 0, first: 0, end: 0 },
    // At the top the band reaches two area heights (1600 px) down: pages stand 804 px
    // apart from 24, so the third page (from 1632) is just outside.
    { name: 'top', top: 0, height: 800, first: 0, end: 2 },
    // In the middle: one area height above (the page before ends 12 px above the view)
    // and below (the page after next starts 1608 px down).
    { name: 'middle', top: tops[5000], height: 800, first: 4999, end: 5002 },
    // Past the end: only the last pages.
    { name: 'end', top: tops[9999], height: 800, first: 9998, end: 10_000 },
  ])('$name', ({ top, height, first, end }) => {
    expect(pagesNear(tops, shown, top, height)).toEqual({ first, end });
  });
});

describe('pagesToDraw', () => {
  it('takes the pages nearest the middle of the view first, within the count', () => {
    const small = pages(200, { width: 100, height: 20 });
    const tops = pageTops(small);
    const near = pagesNear(tops, small, tops[100], 800);
    expect(near.end - near.first).toBeGreaterThan(maxCanvases);
    const drawn = pagesToDraw(near, tops, small, tops[100] + 400, () => 1000);
    expect(drawn).toHaveLength(maxCanvases);
    // The page under the middle comes first; the chosen pages are one run around it.
    const middlePage = near.first + Math.floor((near.end - near.first) / 2);
    expect(Math.abs(drawn[0] - middlePage)).toBeLessThanOrEqual(1);
    const sorted = [...drawn].sort((a, b) => a - b);
    expect(sorted[sorted.length - 1] - sorted[0]).toBe(maxCanvases - 1);
  });

  it('stays within the pixel budget but always draws the nearest page', () => {
    const shown = pages(10);
    const tops = pageTops(shown);
    const near = { first: 0, end: 10 };
    expect(pagesToDraw(near, tops, shown, 0, () => 30_000_000)).toEqual([0]);
    expect(pagesToDraw(near, tops, shown, 0, () => 100_000_000)).toEqual([0]);
    expect(pagesToDraw(near, tops, shown, 0, () => 16_000_000)).toEqual([0, 1, 2]);
  });
});
