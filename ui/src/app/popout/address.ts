// What a pop-out window is: its label, its address, its size, and reading a window's own
// address back. A window whose address names a kind, a project and an item starts as a
// pop-out for that item; any other starts as the main window.
import type { ItemRef } from '../../library/types';

export type PopoutKind = ItemRef['kind'];

export interface PopoutTarget {
  kind: PopoutKind;
  projectId: string;
  id: string;
}

const kinds: readonly PopoutKind[] = ['checklist', 'doc', 'diagram'];

/** The pop-out a window's query string names, or null for the main window. */
export function parsePopoutAddress(search: string): PopoutTarget | null {
  const q = new URLSearchParams(search);
  const kind = q.get('popout');
  const projectId = q.get('project');
  const id = q.get('id');
  if (!kind || !kinds.includes(kind as PopoutKind) || !projectId || !id) return null;
  return { kind: kind as PopoutKind, projectId, id };
}

export function popoutAddress(t: PopoutTarget): string {
  return `index.html?popout=${t.kind}&project=${encodeURIComponent(t.projectId)}&id=${encodeURIComponent(t.id)}`;
}

/** "popout-{kind}-{id}", or with "-2", "-3", … when that label is taken. */
export function popoutLabel(item: ItemRef, taken: (label: string) => boolean): string {
  const base = `popout-${item.kind}-${item.id}`;
  if (!taken(base)) return base;
  for (let n = 2; ; n++) if (!taken(`${base}-${n}`)) return `${base}-${n}`;
}

export const popoutMinSize = { width: 480, height: 360 } as const;

export function popoutSize(kind: PopoutKind): { width: number; height: number } {
  return kind === 'diagram' ? { width: 1100, height: 780 } : { width: 820, height: 760 };
}

/** The window's title: the item's name, "Untitled diagram" for a drawing without one. */
export function popoutTitle(kind: PopoutKind, name: string | undefined, found: boolean): string {
  if (!found) return 'Vandrel';
  if (kind === 'diagram') return name || 'Untitled diagram';
  return name || 'Vandrel';
}
