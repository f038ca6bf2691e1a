// A long rendered text is drawn in slices of its top-level blocks, so that no single
// step of drawing it holds the page for long: the first slice (the top, which is what
// is in view when a doc opens) at once, the others one per task, letting clicks and
// ticks in between. A slice is cut after the block that brings its weight past the
// budget; the weight counts elements and text so that tables and long paragraphs
// weigh what they cost to draw.
import type { MarkdownNode } from '../../host/markdown';

/** About this much weight is drawn in one step. */
export const sliceBudget = 8000;

/** A node's weight: one per element, one per 64 characters of text, with its children's. */
export function weight(node: MarkdownNode): number {
  if (typeof node === 'string') return 1 + (node.length >> 6);
  if (!Array.isArray(node)) return 1;
  let w = 1;
  for (let i = 1; i < node.length; i++) {
    const child = node[i];
    if (typeof child === 'string' || Array.isArray(child)) w += weight(child as MarkdownNode);
  }
  return w;
}

/** The [start, end) ranges of top-level nodes, each about `budget` in weight, in order. */
export function sliceRanges(nodes: readonly MarkdownNode[], budget = sliceBudget): [number, number][] {
  const out: [number, number][] = [];
  let start = 0;
  let w = 0;
  for (let i = 0; i < nodes.length; i++) {
    w += weight(nodes[i]);
    if (w >= budget) {
      out.push([start, i + 1]);
      start = i + 1;
      w = 0;
    }
  }
  if (start < nodes.length) out.push([start, nodes.length]);
  return out;
}
