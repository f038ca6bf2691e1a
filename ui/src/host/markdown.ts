// The engine's Markdown renderer over the bridge. A tree node is a text, or
// [tag, {attrs}?, ...children]; "@" in attrs holds [start, end] source offsets in
// UTF-16 units (the editor's unit).
import { host } from './bridge';

export type MarkdownNode = string | [string, ...unknown[]];

export interface RenderRequest {
  text: string;
  foldable?: boolean;
  /** Put before heading and footnote ids. */
  prefix?: string;
  /** Source offsets on every element (default true). */
  offsets?: boolean;
  /** Names the request for cancelRenders(); its answer is then null when cancelled in time. */
  ticket?: number;
}

/** Renders several texts in one call; the answer holds one tree (a node list) per request. */
export function renderMarkdown(requests: RenderRequest[]): Promise<(MarkdownNode[] | null)[]> {
  return host.call<(MarkdownNode[] | null)[]>('markdown.render', { requests });
}

/** The answers to these tickets are no longer wanted: any not yet rendered come back null. */
export function cancelRenders(tickets: number[]): Promise<null> {
  return host.call<null>('markdown.cancel', { tickets });
}
