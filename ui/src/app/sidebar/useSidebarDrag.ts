// Moving rows and folders within the sidebar's lists by dragging: what is dragged, where
// it would land, the drop handlers of lists and folders, scrolling at the edges of the
// scrolling area while dragging, and folded folders opening under a held drag. A drop
// becomes one library operation (move a folder, or move an item into a folder).
import { useEffect, useRef, useState } from 'react';
import { useDragHoverUnfold } from '../../kit/useDragHoverUnfold';
import type { LibraryOps } from '../../library/ops';
import type { FolderKind } from '../../library/types';
import { edgeScrollStep, folderDropAllowed } from './sidebarModel';
import { logError } from '../../kit/logError';

export interface Drag {
  kind: FolderKind;
  key: string;
  folder: boolean;
}

export function useSidebarDrag(ops: LibraryOps, pid: string, openKey: (key: string) => void) {
  const [drag, setDrag] = useState<Drag | null>(null);
  const [dropAt, setDropAt] = useState<{ kind: FolderKind; target: string | null } | null>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const pointerY = useRef<number | null>(null);
  const unfolds = useDragHoverUnfold();

  // Edge scrolling while anything is dragged over the scrolling area.
  useEffect(() => {
    if (!drag) return;
    let frame = 0;
    const tick = () => {
      const el = scroller.current;
      const y = pointerY.current;
      if (el && y !== null) {
        const r = el.getBoundingClientRect();
        const step = edgeScrollStep(y, r.top, r.height);
        if (step !== 0) el.scrollTop += step;
      }
      frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(frame);
  }, [drag]);

  const endDrag = () => {
    setDrag(null);
    setDropAt(null);
    pointerY.current = null;
    unfolds.cancel();
  };

  const accepts = (kind: FolderKind, target: string | null) =>
    drag !== null && drag.kind === kind && (!drag.folder || folderDropAllowed(drag.key, target));

  const dropHandlers = (kind: FolderKind, target: string | null) => ({
    onDragOver: (e: React.DragEvent) => {
      // The innermost target decides: a refused drop must not fall through to the
      // list around it.
      if (drag?.kind === kind) e.stopPropagation();
      if (!accepts(kind, target)) return;
      e.preventDefault();
      e.stopPropagation();
      e.dataTransfer.dropEffect = 'move';
      if (dropAt?.kind !== kind || dropAt.target !== target) setDropAt({ kind, target });
    },
    onDrop: (e: React.DragEvent) => {
      if (drag?.kind === kind) e.stopPropagation();
      if (!drag || !accepts(kind, target)) return;
      e.preventDefault();
      e.stopPropagation();
      const d = drag;
      endDrag();
      const done = d.folder
        ? ops.moveGroup(pid, kind, d.key, target)
        : ops.moveToGroup(pid, kind, d.key, target);
      void done.catch(logError('Could not move that'));
      if (target !== null) openKey(`${kind}/${target}`);
    },
  });

  const dragSource = (kind: FolderKind, key: string, folder: boolean) => ({
    draggable: true,
    onDragStart: (e: React.DragEvent) => {
      e.stopPropagation();
      e.dataTransfer.setData('application/x-vdl-item', key);
      e.dataTransfer.effectAllowed = 'move';
      setDrag({ kind, key, folder });
    },
    onDragEnd: endDrag,
  });

  return { drag, dropAt, scroller, pointerY, unfolds, endDrag, accepts, dropHandlers, dragSource };
}
