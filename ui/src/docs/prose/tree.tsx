// The engine's element tree as React elements. A node is a text, or
// [tag, attributes?, ...children]; "@" holds [start, end] source offsets.
import { createElement, type ReactNode } from 'react';
import type { MarkdownNode } from '../../host/markdown';

export type Attrs = Record<string, unknown>;

export interface TreeHooks {
  /** Write "@" as data-src-start / data-src-end. */
  offsets?: boolean;
  /** Draws a picture; without it the picture is a plain img. */
  image?: (attrs: Attrs, key: string) => ReactNode;
  /** Draws a link around its already converted children. */
  link?: (attrs: Attrs, children: ReactNode[], text: string, key: string) => ReactNode;
}

// Elements the tree may hold; anything else is shown by its children alone.
const KNOWN = new Set(
  'p h1 h2 h3 h4 h5 h6 blockquote ul ol li pre code hr table thead tbody tr th td br em strong del a img sup section details summary input div span'.split(
    ' ',
  ),
);
const VOID = new Set(['br', 'hr', 'img', 'input']);

export function splitNode(node: [string, ...unknown[]]): {
  tag: string;
  attrs: Attrs;
  children: MarkdownNode[];
} {
  const [tag, maybe, ...rest] = node;
  if (maybe !== null && typeof maybe === 'object' && !Array.isArray(maybe)) {
    return { tag, attrs: maybe as Attrs, children: rest as MarkdownNode[] };
  }
  return { tag, attrs: {}, children: (maybe === undefined ? [] : [maybe, ...rest]) as MarkdownNode[] };
}

/** The plain text of nodes. */
export function textOf(nodes: MarkdownNode[]): string {
  let out = '';
  for (const n of nodes) out += typeof n === 'string' ? n : textOf(splitNode(n).children);
  return out;
}

/** Converts attribute names and values to React's. */
export function reactProps(tag: string, attrs: Attrs, offsets: boolean): Record<string, unknown> {
  const props: Record<string, unknown> = {};
  for (const [name, value] of Object.entries(attrs)) {
    if (name === '@') {
      if (offsets && Array.isArray(value)) {
        props['data-src-start'] = value[0];
        props['data-src-end'] = value[1];
      }
      continue;
    }
    if (name === 'class') props.className = value;
    else if (name === 'align') props.style = { textAlign: value };
    else if (name === 'checked' && tag === 'input') {
      props.checked = value === true;
      props.readOnly = true;
    } else if (name === 'start') props.start = Number(value);
    else if (name.startsWith('on'))
      continue; // never an event handler from text
    else props[name] = value === true && name.startsWith('data-') ? '' : value;
  }
  return props;
}

export function treeToReact(nodes: MarkdownNode[], hooks: TreeHooks = {}, path = ''): ReactNode[] {
  return nodes.map((node, i) => convert(node, hooks, path ? `${path}.${i}` : String(i)));
}

function convert(node: MarkdownNode, hooks: TreeHooks, key: string): ReactNode {
  if (typeof node === 'string') return node;
  if (!Array.isArray(node) || typeof node[0] !== 'string') return null;
  const { tag, attrs, children } = splitNode(node);
  if (tag === 'img' && hooks.image) return hooks.image(attrs, key);
  const kids = treeToReact(children, hooks, key);
  if (tag === 'a' && hooks.link) return hooks.link(attrs, kids, textOf(children), key);
  if (!KNOWN.has(tag)) return createElement('span', { key }, ...kids);
  const props: Record<string, unknown> = { key, ...reactProps(tag, attrs, hooks.offsets ?? false) };
  if (tag === 'input') props.type = 'checkbox';
  return VOID.has(tag) ? createElement(tag, props) : createElement(tag, props, ...kids);
}
