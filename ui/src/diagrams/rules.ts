// The drawing editor's own rules that need no drawing component: the dirty
// fingerprint, the bitmap scale, table geometry, fitting text into its shape, the
// order Tab walks text boxes in, free names and the texts built from counts.
// Elements are read through the few fields used here, so these run anywhere.

/** The fields of a drawing element these rules read. */
export interface ElementLike {
  id: string;
  type: string;
  x: number;
  y: number;
  width: number;
  height: number;
  angle?: number;
  isDeleted?: boolean;
  locked?: boolean;
  groupIds?: readonly string[];
  frameId?: string | null;
  containerId?: string | null;
  boundElements?: readonly { id: string; type: string }[] | null;
  versionNonce: number;
}

export const live = <E extends ElementLike>(elements: readonly E[]): E[] =>
  elements.filter((e) => !e.isDeleted);

/**
 * The drawing's fingerprint: from 5381, for each live element in order, times 33
 * plus its `versionNonce`, kept to 32 bits unsigned.
 */
export function fingerprint(elements: readonly ElementLike[]): number {
  let hash = 5381;
  for (const e of elements) {
    if (e.isDeleted) continue;
    hash = (Math.imul(hash, 33) + e.versionNonce) >>> 0;
  }
  return hash;
}

// ---- Bitmaps ----

export const maxBitmapPixels = 16_000_000;

/** The scale a w × h rendering is drawn at: near 16 million pixels, never below 1 nor above 3. */
export function bitmapScale(width: number, height: number): number {
  const area = width * height;
  if (!(area > 0)) return 1;
  return Math.max(1, Math.min(3, Math.sqrt(maxBitmapPixels / area)));
}

export function bitmapSize(width: number, height: number) {
  const scale = bitmapScale(width, height);
  return { width: Math.round(width * scale), height: Math.round(height * scale), scale };
}

// ---- Table tool ----

export const tableLimits = {
  rows: { min: 1, max: 100, initial: 3 },
  columns: { min: 1, max: 26, initial: 3 },
};
export const maxTableCells = 600;
export const cellWidth = 160;
export const cellHeight = 40;

/** A typed count rounded and clamped to its range; anything not a number is 1. */
export function tableCount(text: string | number, range: { min: number; max: number }): number {
  const n = typeof text === 'number' ? text : text.trim() === '' ? NaN : Number(text);
  if (!Number.isFinite(n)) return 1;
  return Math.min(range.max, Math.max(range.min, Math.round(n)));
}

export function tableNote(rows: number, columns: number): { text: string; drawable: boolean } {
  const n = rows * columns;
  if (n > maxTableCells) {
    return {
      text: `${n} cells is more than the canvas draws comfortably (${maxTableCells}).`,
      drawable: false,
    };
  }
  return { text: `${n} cells, with a heading row`, drawable: true };
}

/** One cell of a table, as a description the drawing component turns into elements. */
export interface CellDescription {
  type: 'rectangle';
  x: number;
  y: number;
  width: number;
  height: number;
  strokeWidth: 1;
  fillStyle: 'solid';
  backgroundColor: string;
  label: { text: string; fontSize: 16 };
}

/** The cells of a rows × columns table, row by row, below whatever is on the canvas. */
export function tableCells(
  rows: number,
  columns: number,
  elements: readonly ElementLike[],
): CellDescription[] {
  const shown = live(elements);
  const top = shown.length === 0 ? 0 : Math.max(...shown.map((e) => e.y + e.height)) + cellHeight;
  const cells: CellDescription[] = [];
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < columns; c++) {
      cells.push({
        type: 'rectangle',
        x: cellWidth * c,
        y: top + cellHeight * r,
        width: cellWidth,
        height: cellHeight,
        strokeWidth: 1,
        fillStyle: 'solid',
        backgroundColor: r === 0 ? '#e9ecef' : 'transparent',
        label: { text: r === 0 ? `Heading ${c + 1}` : '', fontSize: 16 },
      });
    }
  }
  return cells;
}

// ---- Text sizes ----

export const extraTextSizes = [4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 32, 36, 48, 64, 72];

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/**
 * A container grown so its text fits (10 pixels to spare each way), and the text
 * placed 5 pixels inside it by its alignment.
 */
export function fitTextInContainer(
  text: { width: number; height: number; textAlign: string; verticalAlign: string },
  container: Box,
): { container: Box; grown: boolean; textX: number; textY: number } {
  const width = Math.max(container.width, text.width + 10);
  const height = Math.max(container.height, text.height + 10);
  const { x, y } = container;
  const textX =
    text.textAlign === 'left'
      ? x + 5
      : text.textAlign === 'right'
        ? x + width - 5 - text.width
        : x + (width - text.width) / 2;
  const textY =
    text.verticalAlign === 'top'
      ? y + 5
      : text.verticalAlign === 'bottom'
        ? y + height - 5 - text.height
        : y + (height - text.height) / 2;
  return {
    container: { x, y, width, height },
    grown: width !== container.width || height !== container.height,
    textX,
    textY,
  };
}

// ---- Tab between text boxes ----

const textHolders = new Set(['rectangle', 'ellipse', 'diamond']);

/**
 * The shape Tab (or Shift+Tab) moves text editing to from the text being edited, in
 * reading order among the shapes that hold text, or null when there is nowhere to go.
 */
export function tabTarget(
  elements: readonly ElementLike[],
  editedTextId: string,
  backwards: boolean,
): ElementLike | null {
  const byId = new Map(elements.map((e) => [e.id, e]));
  const edited = byId.get(editedTextId);
  if (!edited) return null;
  const anchor = (edited.containerId && byId.get(edited.containerId)) || edited;
  const outer = anchor.groupIds?.length ? anchor.groupIds[anchor.groupIds.length - 1] : null;
  const candidates = elements.filter(
    (e) =>
      !e.isDeleted &&
      !e.locked &&
      (textHolders.has(e.type) || (e.type === 'text' && !e.containerId)) &&
      (outer === null || (e.groupIds ?? []).includes(outer)),
  );
  if (candidates.length < 2) return null;
  const order = readingOrder(candidates);
  const at = order.findIndex((e) => e.id === anchor.id);
  if (at < 0) return null;
  return order[(at + (backwards ? -1 : 1) + order.length) % order.length];
}

/** Rows top to bottom, each left to right: a shape joins a row while its middle is not below the row's first shape. */
export function readingOrder<E extends ElementLike>(shapes: readonly E[]): E[] {
  const middle = (e: E) => e.y + e.height / 2;
  const sorted = [...shapes].sort((a, b) => middle(a) - middle(b) || a.x - b.x);
  const rows: E[][] = [];
  for (const e of sorted) {
    const row = rows[rows.length - 1];
    if (row && middle(e) <= row[0].y + row[0].height) row.push(e);
    else rows.push([e]);
  }
  return rows.flatMap((row) => row.sort((a, b) => a.x - b.x));
}

// ---- "Add to Files" scope ----

/** The live elements, or for a selection only the selected ones with their bound texts and their frames' contents. */
export function elementsInScope<E extends ElementLike>(
  elements: readonly E[],
  selectedIds: Readonly<Record<string, boolean>>,
  selectedOnly: boolean,
): E[] {
  const shown = live(elements);
  const selected = new Set(shown.filter((e) => selectedIds[e.id]).map((e) => e.id));
  if (!selectedOnly || selected.size === 0) return shown;
  return shown.filter(
    (e) =>
      selected.has(e.id) ||
      (e.containerId != null && selected.has(e.containerId)) ||
      (e.frameId != null && selected.has(e.frameId)),
  );
}

// ---- Names ----

/**
 * What a drawing without a name is called. The engine lists a drawing given no name
 * under the same words, so list entries hand it the user's name as it is.
 */
export const untitledDiagram = 'Untitled diagram';

const sameName = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();

export function isTakenName(name: string, taken: readonly string[]): boolean {
  return taken.some((t) => sameName(t, name));
}

/** The first free name from `name`: itself, else "{name} (copy n)" with n = 1, 2, … */
export function firstFreeName(name: string, taken: readonly string[]): string {
  const base = name.trim() || untitledDiagram;
  if (!isTakenName(base, taken)) return base;
  const stem = base.replace(/ \(copy \d+\)$/, '');
  for (let n = 1; ; n++) {
    const candidate = `${stem} (copy ${n})`;
    if (!isTakenName(candidate, taken)) return candidate;
  }
}

/** "Save the diagram as an Excalidraw drawing", "… as a PNG picture". */
export function saveDialogTitle(kind: string): string {
  return `Save the diagram as ${/^[aeiou]/i.test(kind) ? 'an' : 'a'} ${kind}`;
}

/** What the bar says after "Save to your computer", with the count draw.io left out. */
export function savedToComputerNotice(leftOut: number): string {
  if (leftOut <= 0) return 'Saved to your computer';
  const [count, verb] = leftOut === 1 ? ['One thing', 'was'] : [`${leftOut} things`, 'were'];
  return `Saved to your computer. ${count} draw.io can't show ${verb} left out.`;
}

// ---- Double-click into groups ----

function containsPoint(e: ElementLike, x: number, y: number): boolean {
  // Turn the point back by the element's rotation around its centre.
  const cx = e.x + e.width / 2;
  const cy = e.y + e.height / 2;
  const a = -(e.angle ?? 0);
  const dx = x - cx;
  const dy = y - cy;
  const px = cx + dx * Math.cos(a) - dy * Math.sin(a);
  const py = cy + dx * Math.sin(a) + dy * Math.cos(a);
  return px >= e.x && px <= e.x + e.width && py >= e.y && py <= e.y + e.height;
}

const strokes = new Set(['arrow', 'line', 'freedraw']);

/**
 * The grouped shape a double-click at a scene point selects alone, or null when the
 * drawing component should handle the double-click itself.
 */
export function shapeToEnter(elements: readonly ElementLike[], x: number, y: number): ElementLike | null {
  const byId = new Map(elements.map((e) => [e.id, e]));
  for (let i = elements.length - 1; i >= 0; i--) {
    const e = elements[i];
    if (e.isDeleted || e.locked || strokes.has(e.type) || !containsPoint(e, x, y)) continue;
    let shape: ElementLike | null = null;
    if (textHolders.has(e.type)) shape = e;
    else if (e.type === 'text') shape = e.containerId ? (byId.get(e.containerId) ?? null) : e;
    if (!shape || !shape.groupIds?.length) return null;
    return shape;
  }
  return null;
}

/** The inline sizes of the drawing component's text edit box that sharp text changes. */
export interface EditBoxStyle {
  left: number;
  top: number;
  width: number;
  height: number;
  fontSize: number;
  maxHeight: number | null;
  transform: string;
}

const round3 = (n: number) => Math.round(n * 1000) / 1000;

/**
 * The edit box drawn at its zoomed size instead of scaled: sizes multiplied by the zoom,
 * the position moved so the box stays where the scaled one was, its rotation kept.
 * Null when there is nothing to change (100%, or no scale in the transform).
 */
export function sharpEditBox(box: EditBoxStyle): EditBoxStyle | null {
  const m =
    /translate\(\s*(-?[\d.e+-]+)px,\s*(-?[\d.e+-]+)px\)\s*scale\(\s*([\d.e+-]+)\)\s*(rotate\([^)]*\))?/.exec(
      box.transform,
    );
  if (!m) return null;
  const [tx, ty, zoom] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (!(zoom > 0) || zoom === 1) return null;
  // The component scales about the box's centre and then translates it; the unscaled box
  // of the zoomed size around the same centre draws the same, only sharp.
  const width = box.width * zoom;
  const height = box.height * zoom;
  return {
    left: round3(box.left + box.width / 2 + tx - width / 2),
    top: round3(box.top + box.height / 2 + ty - height / 2),
    width: round3(width),
    height: round3(height),
    fontSize: round3(box.fontSize * zoom),
    maxHeight: box.maxHeight === null ? null : round3(box.maxHeight * zoom),
    transform: m[4] ?? '',
  };
}
