// Each window's one viewer slot: empty, or the file shown in the in-app viewer.
import { useSyncExternalStore } from 'react';
import { lastComponent, viewerKind, type ViewerKind } from './model';

export interface ViewerFile {
  path: string;
  name: string;
  kind: ViewerKind;
}

let current: ViewerFile | null = null;
const listeners = new Set<() => void>();
const notify = () => listeners.forEach((l) => l());

/** Shows the file in the viewer when it has a viewer kind; false leaves it to the caller. */
export function showInViewer(path: string, name?: string): boolean {
  const kind = viewerKind(path);
  if (!kind) return false;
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
