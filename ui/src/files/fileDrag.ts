// The window's file-drag state, and the drop zones that take files from the computer.
// Files from the computer arrive with their real paths through the host's drop event
// ("files:dropped" with the drop point); the zone under that point takes them, else the
// window's own handler does.
import { useSyncExternalStore } from 'react';
import { events } from '../host/ops';

/** The data type a sidebar file row carries its target under. */
export const fileRowType = 'application/x-vdl-file';
/** The row's whole file reference (label, target, hash) as JSON. */
export const fileRefType = 'application/x-vdl-file-ref';

export const dragClearDelay = 4000;

let dragging = false;
const listeners = new Set<() => void>();
const set = (on: boolean) => {
  if (on === dragging) return;
  dragging = on;
  listeners.forEach((l) => l());
};

export const fileDragState = {
  get: () => dragging,
  subscribe: (l: () => void) => {
    listeners.add(l);
    return () => listeners.delete(l);
  },
  /** Sets the state by hand (a sidebar row drag starting or ending). */
  set,
};

export function useFileDrag(): boolean {
  return useSyncExternalStore(fileDragState.subscribe, fileDragState.get);
}

const carriesFiles = (e: DragEvent) => {
  const types = e.dataTransfer ? Array.from(e.dataTransfer.types) : [];
  return types.includes('Files') || types.includes(fileRowType);
};

type ZoneHandler = (paths: string[]) => void;
const zones = new Map<Element, ZoneHandler>();

/** Makes an element take files dropped from the computer over it; returns the undo. */
export function registerDropZone(el: Element, take: ZoneHandler): () => void {
  zones.set(el, take);
  return () => {
    if (zones.get(el) === take) zones.delete(el);
  };
}

/** The drop zone at a point of the window, innermost first. */
export function dropZoneAt(x: number, y: number): ZoneHandler | null {
  let el: Element | null = document.elementFromPoint(x, y);
  while (el) {
    const take = zones.get(el);
    if (take) return take;
    el = el.parentElement;
  }
  return null;
}

/**
 * Installs the window's file-drag state and its drop handling: `onUnclaimed` gets the
 * files that no zone took. Returns the undo.
 */
export function installFileDrops(onUnclaimed: (paths: string[]) => void): () => void {
  let timer = 0;
  const clear = () => {
    window.clearTimeout(timer);
    set(false);
  };
  const over = (e: DragEvent) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    const types = e.dataTransfer ? Array.from(e.dataTransfer.types) : [];
    if (e.dataTransfer && types.includes('Files')) e.dataTransfer.dropEffect = 'copy';
    set(true);
    window.clearTimeout(timer);
    timer = window.setTimeout(clear, dragClearDelay);
  };
  const leave = (e: DragEvent) => {
    // Leaving the window: no element of it is entered next.
    if (!e.relatedTarget) clear();
  };
  const drop = (e: DragEvent) => {
    // The web view must not open a dropped file as a page; the host delivers its path.
    if (e.dataTransfer && Array.from(e.dataTransfer.types).includes('Files')) e.preventDefault();
    clear();
  };
  window.addEventListener('dragover', over);
  window.addEventListener('dragenter', over);
  window.addEventListener('dragleave', leave);
  window.addEventListener('drop', drop);
  window.addEventListener('dragend', clear);
  window.addEventListener('blur', clear);
  const stop = events.listen<{ paths: string[]; x: number; y: number }>('files:dropped', (d) => {
    clear();
    if (!d?.paths?.length) return;
    const take = dropZoneAt(d.x, d.y);
    if (take) take(d.paths);
    else onUnclaimed(d.paths);
  });
  return () => {
    clear();
    stop();
    window.removeEventListener('dragover', over);
    window.removeEventListener('dragenter', over);
    window.removeEventListener('dragleave', leave);
    window.removeEventListener('drop', drop);
    window.removeEventListener('dragend', clear);
    window.removeEventListener('blur', clear);
  };
}
