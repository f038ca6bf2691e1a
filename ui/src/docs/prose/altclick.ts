// Alt-click to source: from a point in the rendered text to an offset in the Markdown.

/**
 * Walks the rendered text R (from the start of the element that carries the source
 * offsets up to the clicked position) together with the source slice of that element;
 * returns how many source characters were stepped past.
 */
export function sourceSteps(rendered: string, source: string): number {
  let i = 0;
  let j = 0;
  while (i < rendered.length && j < source.length) {
    if (rendered[i] === source[j]) {
      i++;
      j++;
    } else if (rendered[i] === '\n') {
      i++;
    } else {
      j++;
    }
  }
  return j;
}

/** The caret position under a point, in the engines that have either API. */
function caretAt(x: number, y: number): { node: Node; offset: number } | null {
  const d = document as Document & {
    caretRangeFromPoint?: (x: number, y: number) => Range | null;
    caretPositionFromPoint?: (x: number, y: number) => { offsetNode: Node; offset: number } | null;
  };
  if (d.caretRangeFromPoint) {
    const r = d.caretRangeFromPoint(x, y);
    return r ? { node: r.startContainer, offset: r.startOffset } : null;
  }
  if (d.caretPositionFromPoint) {
    const p = d.caretPositionFromPoint(x, y);
    return p ? { node: p.offsetNode, offset: p.offset } : null;
  }
  return null;
}

/**
 * The source offset for a caret position inside `view`, or `markdown.length` when
 * there is no position, it lies outside the view, or nothing around it has offsets.
 */
export function sourceOffsetAt(
  view: HTMLElement,
  markdown: string,
  caret: { node: Node; offset: number } | null,
): number {
  const end = markdown.length;
  if (!caret || !view.contains(caret.node)) return end;
  let el: Element | null =
    caret.node.nodeType === Node.ELEMENT_NODE ? (caret.node as Element) : caret.node.parentElement;
  while (el && el !== view && !el.hasAttribute('data-src-start')) el = el.parentElement;
  if (!el || el === view) return end;
  const start = Number(el.getAttribute('data-src-start'));
  const stop = Number(el.getAttribute('data-src-end'));
  if (!Number.isFinite(start) || !Number.isFinite(stop)) return end;
  const range = document.createRange();
  range.setStart(el, 0);
  range.setEnd(caret.node, caret.offset);
  const rendered = range.toString();
  return start + sourceSteps(rendered, markdown.slice(start, stop));
}

export function sourceOffsetAtPoint(view: HTMLElement, markdown: string, x: number, y: number): number {
  return sourceOffsetAt(view, markdown, caretAt(x, y));
}
