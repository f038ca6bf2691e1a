// The PDF column's arithmetic, kept apart from drawing: where each page stands, which
// pages are within the band around the visible part, and which of those get one of the
// few canvases (nearest the middle of the view first, within a count and a pixel
// budget, so that a document of any length costs the same memory). Pure functions.

export const pageGap = 12;
export const columnPad = 24;

/** At most this many pages hold a drawn canvas at once. */
export const maxCanvases = 12;
/** ... and together at most this many device pixels (4 bytes each). */
export const maxPixels = 48_000_000;

export interface Size {
  width: number;
  height: number;
}

/** Each page's top within the column, after the padding and the gaps before it. */
export function pageTops(shown: readonly Size[]): number[] {
  const out = new Array<number>(shown.length);
  let y = columnPad;
  for (let i = 0; i < shown.length; i++) {
    out[i] = y;
    y += shown[i].height + pageGap;
  }
  return out;
}

/** The first page whose bottom is at or below `y` (shown.length when none). */
function firstEndingBelow(tops: readonly number[], shown: readonly Size[], y: number): number {
  let lo = 0;
  let hi = tops.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (tops[mid] + shown[mid].height < y) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/**
 * The pages [first, end) within one area height above and below the visible part
 * (scrollTop .. scrollTop + height). An area that has not been measured (height 0) has
 * no band: nothing is drawn until it has a size.
 */
export function pagesNear(
  tops: readonly number[],
  shown: readonly Size[],
  scrollTop: number,
  height: number,
): { first: number; end: number } {
  if (!(height > 0) || tops.length === 0) return { first: 0, end: 0 };
  const top = scrollTop - height;
  const bottom = scrollTop + 2 * height;
  const first = firstEndingBelow(tops, shown, top);
  let end = first;
  while (end < tops.length && tops[end] <= bottom) end++;
  return { first, end };
}

/**
 * The pages to draw among those near: ordered by their distance from the middle of the
 * view, taken while the count and the pixels stay within the budget (the nearest page
 * always, however large).
 */
export function pagesToDraw(
  near: { first: number; end: number },
  tops: readonly number[],
  shown: readonly Size[],
  middle: number,
  pixels: (page: number) => number,
): number[] {
  const distance = (i: number) => {
    const top = tops[i];
    const bottom = top + shown[i].height;
    return middle < top ? top - middle : middle > bottom ? middle - bottom : 0;
  };
  const candidates: number[] = [];
  for (let i = near.first; i < near.end; i++) candidates.push(i);
  candidates.sort((a, b) => distance(a) - distance(b) || a - b);
  const out: number[] = [];
  let used = 0;
  for (const i of candidates) {
    if (out.length >= maxCanvases) break;
    const p = pixels(i);
    if (out.length > 0 && used + p > maxPixels) break;
    out.push(i);
    used += p;
  }
  return out;
}
