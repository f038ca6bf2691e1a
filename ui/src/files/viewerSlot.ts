// Each window's one viewer slot: empty, or the file shown in the in-app viewer.
import { useSyncExternalStore } from 'react';
import { lastComponent } from '../kit/paths';
import type { ViewerKind } from './model';

export interface ViewerFile {
  path: string;
  name: string;
  kind: ViewerKind;
}

let current: ViewerFile | null = null;
const listeners = new Set<() => void>();
const notify = () => listeners.forEach((l) => l());

const viewers: readonly string[] = ['video', 'image', 'pdf'] satisfies ViewerKind[];

/**
 * Shows the file in the viewer the engine named for it (its link action's `viewer`);
 * false, for a viewer this side does not have, leaves it to the caller.
 */
export function showInViewer(path: string, name: string | undefined, viewer: string): boolean {
  if (!viewers.includes(viewer)) return false;
  const kind = viewer as ViewerKind;
  current = { path, name: name || lastComponent(path), kind };
  notify();
  return true;
}

export function closeViewer(): void {
  if (!current) return;
  current = null;
  notify();
}

export function useViewerSlot(): ViewerFile | null {
  return useSyncExternalStore(
    (l) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
    () => current,
  );
}
