// Linked folders as the main window sees them: one state per folder path, read off the
// interface thread and read again on focus, visibility, the window event
// "vandrel:linked-folder-changed" and every 30 s while visible. An unchanged result
// leaves the state object as it was, so nothing redraws.
import { useEffect, useSyncExternalStore } from 'react';
import { filesHost } from '../host/files';
import { nextFolderState, type FolderState } from './model';

export const linkedFolderChanged = 'vandrel:linked-folder-changed';
export const pollInterval = 30_000;

type States = Readonly<Record<string, FolderState>>;

let states: States = {};
const listeners = new Set<() => void>();
const publish = (next: States) => {
  if (next === states) return;
  states = next;
  listeners.forEach((l) => l());
};

/** The current folder states (for pop-out snapshots and the file picker). */
export const folderStates = {
  get: () => states,
  subscribe: (l: () => void) => {
    listeners.add(l);
    return () => listeners.delete(l);
  },
};

export function useFolderStates(): States {
  return useSyncExternalStore(folderStates.subscribe, folderStates.get);
}

/** Asks every linked folder shown in this window to be read again. */
export function announceFolderChange(): void {
  window.dispatchEvent(new Event(linkedFolderChanged));
}

/**
 * Keeps the states of `folders` (the active project's linked folders) up to date. Only
 * the main window calls this.
 */
export function useLinkedFolderScans(projectId: string | undefined, folders: readonly string[] | undefined) {
  const key = JSON.stringify([projectId ?? '', folders ?? []]);
  useEffect(() => {
    const list: string[] = JSON.parse(key)[1];
    let live = true;
    const running = new Set<string>();
    const fresh: Record<string, FolderState> = {};
    for (const p of list) fresh[p] = { status: 'reading' };
    publish(fresh);

    const scan = (path: string) => {
      if (running.has(path)) return;
      running.add(path);
      filesHost
        .scanFolder(path)
        .catch((e): FolderState => {
          console.error('Could not read the linked folder', path, e);
          return { status: 'missing' };
        })
        .then((result) => {
          running.delete(path);
          if (!live) return; // the folder list changed or the view closed meanwhile
          const old = states[path];
          const next = nextFolderState(old, result);
          if (next !== old) publish({ ...states, [path]: next });
        });
    };
    const scanAll = () => list.forEach(scan);
    const onVisible = () => {
      if (document.visibilityState === 'visible') scanAll();
    };
    scanAll();
    const timer = window.setInterval(() => {
      if (document.visibilityState === 'visible') scanAll();
    }, pollInterval);
    window.addEventListener('focus', scanAll);
    window.addEventListener(linkedFolderChanged, scanAll);
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      live = false;
      window.clearInterval(timer);
      window.removeEventListener('focus', scanAll);
      window.removeEventListener(linkedFolderChanged, scanAll);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, [key]);
}
