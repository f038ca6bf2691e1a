import { describe, expect, it } from 'vitest';
import {
  sharpEditBox,
  bitmapSize,
  elementsInScope,
  firstFreeName,
  fingerprint,
  fitTextInContainer,
  readingOrder,
  saveDialogTitle,
  shapeToEnter,
  savedToComputerNotice,
  tabTarget,
  tableCells,
  tableCount,
  tableLimits,
  tableNote,
  type ElementLike,
} from './rules';

let n = 0;
function el(fields: Partial<ElementLike> & { type?: string }): ElementLike {
  n += 1;
  return { id: `e${n}`, type: 'rectangle', x: 0, y: 0, width: 100, height: 50, versionNonce: n, ...fields };
}

describe('fingerprint', () => {
  it('hashes the versionNonce of live elements in order, 32 bits unsigned', () => {
    expect(fingerprint([])).toBe(5381);
    // 5381 * 33 + 7 = 177580; * 33 + 11 = 5860151
    expect(fingerprint([el({ versionNonce: 7 }), el({ versionNonce: 11 })])).toBe(5860151);
  });

  it('skips deleted elements and depends on order', () => {
    const a = el({ versionNonce: 1 });
    const b = el({ versionNonce: 2 });
    expect(fingerprint([a, el({ isDeleted: true, versionNonce: 99 }), b])).toBe(fingerprint([a, b]));
    expect(fingerprint([a, b])).not.toBe(fingerprint([b, a]));
  });

  it('wraps large nonces to an unsigned 32-bit value', () => {
    const big = Array.from({ length: 50 }, (_, i) => el({ versionNonce: 2 ** 31 - 1 - i }));
    const h = fingerprint(big);
    expect(Number.isInteger(h)).toBe(true);
    expect(h).toBeGreaterThanOrEqual(0);
    expect(h).toBeLessThan(2 ** 32);
    // The same arithmetic with BigInt, modulo 2^32.
    let ref = 5381n;
    for (const e of big) ref = (ref * 33n + BigInt(e.versionNonce)) % 2n ** 32n;
    expect(h).toBe(Number(ref));
  });
});

describe('bitmap scale', () => {
  it.each([
    [4000, 4000, 1, 4000, 4000],
    [1000, 1000, 3, 3000, 3000],
    [2000, 2000, 2, 4000, 4000],
    [10000, 10000, 1, 10000, 10000], // never below 1
    [10, 10, 3, 30, 30], // never above 3
    [3000, 1000, Math.sqrt(16 / 3), 6928, 2309],
  ])('%d × %d draws at scale %d', (w, h, scale, bw, bh) => {
    const s = bitmapSize(w, h);
    expect(s.scale).toBeCloseTo(scale, 9);
    expect([s.width, s.height]).toEqual([bw, bh]);
  });
});

describe('table tool', () => {
  it.each([
    ['3', tableLimits.rows, 3],
    ['2.6', tableLimits.rows, 3],
    ['0', tableLimits.rows, 1],
    ['500', tableLimits.rows, 100],
    ['40', tableLimits.columns, 26],
    ['abc', tableLimits.columns, 1],
    ['', tableLimits.columns, 1],
    ['-4', tableLimits.columns, 1],
  ])('typed %j becomes %d', (text, range, want) => {
    expect(tableCount(text, range)).toBe(want);
  });

  it('draws up to 600 cells and no more', () => {
    expect(tableNote(24, 25)).toEqual({ text: '600 cells, with a heading row', drawable: true });
    expect(tableNote(25, 25)).toEqual({
      text: '625 cells is more than the canvas draws comfortably (600).',
      drawable: false,
    });
  });

  it('lays cells row by row from the top of an empty canvas, with a heading row', () => {
    const cells = tableCells(2, 3, []);
    expect(cells.map((c) => [c.x, c.y])).toEqual([
      [0, 0],
      [160, 0],
      [320, 0],
      [0, 40],
      [160, 40],
      [320, 40],
    ]);
    expect(cells.slice(0, 3).map((c) => [c.label.text, c.backgroundColor])).toEqual([
      ['Heading 1', '#e9ecef'],
      ['Heading 2', '#e9ecef'],
      ['Heading 3', '#e9ecef'],
    ]);
    expect(cells[3]).toMatchObject({
      backgroundColor: 'transparent',
      label: { text: '', fontSize: 16 },
      strokeWidth: 1,
    });
  });

  it('starts 40 below the lowest live element, ignoring deleted ones', () => {
    const cells = tableCells(1, 1, [
      el({ y: 10, height: 90 }),
      el({ y: 300, height: 20 }),
      el({ y: 5000, height: 10, isDeleted: true }),
    ]);
    expect(cells[0].y).toBe(360);
  });
});

describe('text size grow', () => {
  const text = { width: 200, height: 30 };
  it.each([
    ['left', 'top', 5, 5],
    ['right', 'bottom', 100 + 210 - 5 - 200, 50 + 40 - 5 - 30],
    ['center', 'middle', 100 + 5, 50 + 5],
  ])('grows a small container and places %s/%s text 5 px inside', (textAlign, verticalAlign, x, y) => {
    const fit = fitTextInContainer(
      { ...text, textAlign, verticalAlign },
      { x: textAlign === 'left' ? 0 : 100, y: textAlign === 'left' ? 0 : 50, width: 120, height: 20 },
    );
    expect(fit.container.width).toBe(210);
    expect(fit.container.height).toBe(40);
    expect(fit.grown).toBe(true);
    expect([fit.textX, fit.textY]).toEqual([x, y]);
  });

  it('never shrinks a container that is already big enough', () => {
    const fit = fitTextInContainer(
      { width: 50, height: 20, textAlign: 'center', verticalAlign: 'middle' },
      { x: 0, y: 0, width: 300, height: 100 },
    );
    expect(fit).toEqual({
      container: { x: 0, y: 0, width: 300, height: 100 },
      grown: false,
      textX: 125,
      textY: 40,
    });
  });
});

describe('Tab between text boxes', () => {
  // Two rows of shapes, the second row's first shape slightly higher than its
  // neighbour, plus a free text and a text bound to a shape.
  const a = el({ id: 'a', x: 300, y: 0, height: 40 });
  const b = el({ id: 'b', x: 0, y: 10, height: 40 }); // middle 30, below a's middle but not below a's bottom: same row
  const c = el({ id: 'c', x: 200, y: 100, height: 40 });
  const d = el({ id: 'd', type: 'text', x: 50, y: 110, height: 20, containerId: null }); // free text
  const bLabel = el({ id: 'bl', type: 'text', x: 5, y: 15, height: 20, containerId: 'b' });
  const arrow = el({ id: 'arr', type: 'arrow', x: 0, y: 0 });
  const locked = el({ id: 'lk', x: 500, y: 0, locked: true });
  const gone = el({ id: 'gone', x: 600, y: 0, isDeleted: true });
  const scene = [a, b, c, d, bLabel, arrow, locked, gone];

  it('orders shapes in reading order, rows top to bottom', () => {
    expect(readingOrder([a, b, c, d]).map((e) => e.id)).toEqual(['b', 'a', 'd', 'c']);
  });

  it.each([
    ['bl', false, 'a'], // from b's label, the anchor is b
    ['bl', true, 'c'], // backwards wraps to the last
    ['d', false, 'c'],
    [c.id, false, 'b'], // wraps around
  ])('from %s (backwards %s) goes to %s', (from, backwards, to) => {
    expect(tabTarget(scene, from, backwards)?.id).toBe(to);
  });

  it('stays inside the outermost group of the anchor', () => {
    const g1 = el({ id: 'g1', x: 0, y: 0, groupIds: ['inner', 'outer'] });
    const g2 = el({ id: 'g2', x: 200, y: 0, groupIds: ['outer'] });
    const out = el({ id: 'out', x: 100, y: 0 });
    expect(tabTarget([g1, out, g2], 'g1', false)?.id).toBe('g2');
    expect(tabTarget([g1, out, g2], 'g2', false)?.id).toBe('g1');
  });

  it('does nothing with fewer than two candidates', () => {
    expect(tabTarget([a, arrow, locked], 'a', false)).toBeNull();
  });
});

describe('"Add to Files" scope', () => {
  const frame = el({ id: 'f', type: 'frame' });
  const inFrame = el({ id: 'in', frameId: 'f' });
  const shape = el({ id: 's' });
  const label = el({ id: 'sl', type: 'text', containerId: 's' });
  const other = el({ id: 'o' });
  const removed = el({ id: 'x', isDeleted: true, frameId: 'f' });
  const all = [frame, inFrame, shape, label, other, removed];
  const ids = (xs: ElementLike[]) => xs.map((e) => e.id);

  it.each([
    [{ f: true }, true, ['f', 'in']],
    [{ s: true }, true, ['s', 'sl']],
    [{}, true, ['f', 'in', 's', 'sl', 'o']],
    [{ s: true }, false, ['f', 'in', 's', 'sl', 'o']],
  ])('selection %j (selected only %s) gives %j', (selected, only, want) => {
    expect(ids(elementsInScope(all, selected, only))).toEqual(want);
  });
});

describe('names and notices', () => {
  it.each([
    ['Plan', [], 'Plan'],
    ['Plan', ['plan '], 'Plan (copy 1)'],
    ['Plan (copy 1)', ['Plan', 'plan (copy 1)'], 'Plan (copy 2)'],
    ['  ', ['Untitled diagram'], 'Untitled diagram (copy 1)'],
  ])('first free name for %j among %j is %j', (name, taken, want) => {
    expect(firstFreeName(name, taken)).toBe(want);
  });

  it.each([
    ['Excalidraw drawing', 'Save the diagram as an Excalidraw drawing'],
    ['PNG picture', 'Save the diagram as a PNG picture'],
    ['SVG picture', 'Save the diagram as a SVG picture'],
  ])('dialog title for %s', (kind, want) => {
    expect(saveDialogTitle(kind)).toBe(want);
  });

  it.each([
    [0, 'Saved to your computer'],
    [1, "Saved to your computer. One thing draw.io can't show was left out."],
    [3, "Saved to your computer. 3 things draw.io can't show were left out."],
  ])('notice with %d left out', (count, want) => {
    expect(savedToComputerNotice(count)).toBe(want);
  });
});

describe('double-click into groups', () => {
  const grouped = el({ id: 'g', x: 0, y: 0, width: 100, height: 100, groupIds: ['in', 'out'] });
  const label = el({
    id: 'gl',
    type: 'text',
    x: 10,
    y: 40,
    width: 80,
    height: 20,
    containerId: 'g',
    groupIds: ['in', 'out'],
  });
  const loose = el({ id: 'l', x: 200, y: 0, width: 100, height: 100 });
  const arrowOver = el({ id: 'a', type: 'arrow', x: 0, y: 0, width: 300, height: 100 });
  const picture = el({ id: 'p', type: 'image', x: 400, y: 0, width: 100, height: 100, groupIds: ['x'] });
  const tilted = el({ id: 't', x: 600, y: 0, width: 200, height: 20, angle: Math.PI / 2, groupIds: ['r'] });
  const scene = [grouped, label, loose, picture, tilted, arrowOver];

  it.each([
    [50, 50, 'g'], // the label over the shape stands for the shape; the arrow on top is skipped
    [5, 5, 'g'],
    [250, 50, null], // a shape in no group is the component's
    [450, 50, null], // a picture means no action
    [700, 80, 't'], // inside the rotated box (upright it would be 600..800 × 0..20)
    [610, 10, null], // inside the unrotated box only
    [1000, 1000, null],
  ])('at (%d, %d) selects %s', (x, y, want) => {
    expect(shapeToEnter(scene, x, y)?.id ?? null).toBe(want);
  });
});

describe('sharp text while zoomed', () => {
  const box = { left: 100, top: 50, width: 200, height: 40, fontSize: 20, maxHeight: 300 };
  it.each([
    ['100% is left alone', 'translate(0px, 0px) scale(1) rotate(0deg)', null],
    ['no scale is left alone', 'rotate(0deg)', null],
    [
      '200%: sizes doubled, the top left corner where the scaled box had it',
      'translate(100px, 20px) scale(2) rotate(0deg)',
      { left: 100, top: 50, width: 400, height: 80, fontSize: 40, maxHeight: 600, transform: 'rotate(0deg)' },
    ],
    [
      '150% with rotation kept and sizes rounded to 3 decimals',
      'translate(50px, 10px) scale(1.5) rotate(30deg)',
      {
        left: 100,
        top: 50,
        width: 300,
        height: 60,
        fontSize: 30,
        maxHeight: 450,
        transform: 'rotate(30deg)',
      },
    ],
    [
      'a translate that is not half the growth moves the box with it',
      'translate(60px, 10px) scale(2) rotate(0deg)',
      { left: 60, top: 40, width: 400, height: 80, fontSize: 40, maxHeight: 600, transform: 'rotate(0deg)' },
    ],
  ])('%s', (_what, transform, expected) => {
    expect(sharpEditBox({ ...box, transform })).toEqual(expected);
  });
  it('rounds to 3 decimals', () => {
    const got = sharpEditBox({
      ...box,
      width: 10,
      transform: 'translate(0px, 0px) scale(1.33333) rotate(0deg)',
    })!;
    expect(got.width).toBe(13.333);
  });
});
