// What the sidebar's lists show: arrangement order, the folders derived from the
// stored ones and the items' own, and the tree they make. Pure functions.
import { compareNames } from '../../kit/names';
import type { Arrangement } from '../../library/prefs';

export interface Listed {
  /** An item's id, or a file's target. */
  key: string;
  name: string;
  group?: string;
  updatedAt?: string;
}

/** The items in arrangement order (stable sorts; "recent" is the reverse of "oldest"). */
export function arrange<T extends Listed>(items: readonly T[], how: Arrangement): T[] {
  const list = items.slice();
  if (how === 'name') return list.sort((a, b) => compareNames(a.name, b.name));
  if (how === 'oldest' || how === 'recent') {
    const oldest = list.sort((a, b) => {
      const x = a.updatedAt ?? '';
      const y = b.updatedAt ?? '';
      return x < y ? -1 : x > y ? 1 : 0;
    });
    return how === 'oldest' ? oldest : oldest.reverse();
  }
  return list;
}

/** Stored paths first, then each item's folder, every path after its ancestors, once. */
export function deriveFolders(stored: readonly string[], items: readonly Listed[]): string[] {
  const out: string[] = [];
  const seen = new Set<string>();
  const add = (path: string) => {
    const parts = path.split('/');
    for (let i = 1; i <= parts.length; i++) {
      const p = parts.slice(0, i).join('/');
      if (!seen.has(p)) {
        seen.add(p);
        out.push(p);
      }
    }
  };
  for (const s of stored) if (s.trim()) add(s.trim());
  for (const it of items) if (it.group && it.group.trim()) add(it.group.trim());
  return out;
}

export const parentOf = (path: string) => {
  const i = path.lastIndexOf('/');
  return i < 0 ? null : path.slice(0, i);
};
export const lastSegment = (path: string) => path.slice(path.lastIndexOf('/') + 1);

export function childrenOf(folders: readonly string[], parent: string | null, how: Arrangement): string[] {
  const kids = folders.filter((f) => parentOf(f) === parent);
  if (how === 'name') kids.sort((a, b) => compareNames(lastSegment(a), lastSegment(b)));
  return kids;
}

/** Items in the folder and in every folder below it. */
export function countInside(items: readonly Listed[], folder: string): number {
  return items.filter((it) => it.group === folder || (it.group ?? '').startsWith(folder + '/')).length;
}

export function isAtOrInside(path: string, folder: string) {
  return path === folder || path.startsWith(folder + '/');
}

/** Whether a dragged folder may be dropped into `target` (null: the top level). */
export function folderDropAllowed(dragged: string, target: string | null): boolean {
  if (target !== null && isAtOrInside(target, dragged)) return false;
  return parentOf(dragged) !== target;
}

// ---- Fold state -------------------------------------------------------------------------

export function foldedByDefault(key: string): boolean {
  return key.startsWith('file/') || key.startsWith('linked:') || key.startsWith('folder:');
}

export type Folds = Readonly<Record<string, boolean>>;

export const isFolded = (folds: Folds, key: string) => folds[key] ?? foldedByDefault(key);

/** Toggles a key; collapsing Files or External folders resets their folders to default. */
export function toggleFold(folds: Folds, key: string): Folds {
  const folding = !isFolded(folds, key);
  const next: Record<string, boolean> = { ...folds, [key]: folding };
  if (folding && (key === 'Files' || key === 'External folders')) {
    const prefixes = key === 'Files' ? ['file/'] : ['linked:', 'folder:'];
    for (const k of Object.keys(next)) if (prefixes.some((p) => k.startsWith(p))) delete next[k];
  }
  return next;
}

// ---- Edge scrolling while dragging --------------------------------------------------------

/** Pixels to scroll this frame for a pointer at `y` inside an area of `top`…`top+height`. */
export function edgeScrollStep(y: number, top: number, height: number): number {
  const zone = Math.min(56, height / 4);
  if (zone <= 0) return 0;
  const fromTop = y - top;
  const fromBottom = top + height - y;
  if (fromTop < 0 || fromBottom < 0) return 0;
  if (fromTop < zone) return -Math.ceil((16 * (zone - fromTop)) / zone);
  if (fromBottom < zone) return Math.ceil((16 * (zone - fromBottom)) / zone);
  return 0;
}

export const itemsLabel = (n: number) => `${n} ${n === 1 ? 'item' : 'items'}`;
