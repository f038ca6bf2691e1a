// How results are shown: grouped by project in the order of their best result, and
// each snippet cut into plain and highlighted parts by its matched ranges.
import type { SearchResult } from '../host/search';

export interface Part {
  text: string;
  hit: boolean;
}

/** The snippet in parts; ranges out of order, overlapping or past the end are tolerated. */
export function snippetParts(snippet: string, ranges: readonly (readonly [number, number])[]): Part[] {
  const sorted = ranges
    .map(([a, b]) => [Math.max(0, a), Math.min(snippet.length, b)] as const)
    .filter(([a, b]) => a < b)
    .sort((x, y) => x[0] - y[0]);
  const parts: Part[] = [];
  let at = 0;
  for (const [a, b] of sorted) {
    if (b <= at) continue;
    const start = Math.max(a, at);
    if (start > at) parts.push({ text: snippet.slice(at, start), hit: false });
    const last = parts[parts.length - 1];
    // Touching or overlapping ranges make one mark.
    if (last?.hit && start === at) last.text += snippet.slice(start, b);
    else parts.push({ text: snippet.slice(start, b), hit: true });
    at = b;
  }
  if (at < snippet.length) parts.push({ text: snippet.slice(at), hit: false });
  return parts;
}

export interface Group {
  projectId: string;
  projectName: string;
  /** Each result with its place in the flat list the arrow keys walk. */
  results: { result: SearchResult; index: number }[];
}

/** Groups by project, first group holding the best result; the flat order follows the groups. */
export function groupByProject(results: readonly SearchResult[]): { groups: Group[]; flat: SearchResult[] } {
  const groups: Group[] = [];
  const byId = new Map<string, Group>();
  for (const r of results) {
    let g = byId.get(r.projectId);
    if (!g) {
      g = { projectId: r.projectId, projectName: r.projectName, results: [] };
      byId.set(r.projectId, g);
      groups.push(g);
    }
    g.results.push({ result: r, index: -1 });
  }
  const flat: SearchResult[] = [];
  for (const g of groups)
    for (const entry of g.results) {
      entry.index = flat.length;
      flat.push(entry.result);
    }
  return { groups, flat };
}

/** What a result names: the item, and where in it. */
export function resultTitle(r: SearchResult): string {
  const name = r.itemName || 'Untitled';
  if (r.kind === 'project') return r.projectName || 'Untitled project';
  if (r.heading) return `${name} › ${r.heading}`;
  return name;
}

/** One sentence for screen readers about how many results there are. */
export function announcement(query: string, count: number, busy: boolean): string {
  if (busy) return '';
  if (!query.trim()) return count ? `${count} recent items` : 'Nothing recent';
  if (count === 0) return `No results for ${query.trim()}`;
  return count === 1 ? '1 result' : `${count} results`;
}
