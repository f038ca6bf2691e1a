// The attach zone over a resources editor: shown while files are dragged, it takes files
// from the computer (copied into the attachments) and file rows from the sidebar.
import { useEffect, useRef, useState } from 'react';
import { useNotice } from '../kit/Notice';
import { lastComponent } from '../kit/paths';
import type { Resource } from '../library/types';
import { attachFiles } from './attach';
import { fileRefType, fileRowType, registerDropZone, useFileDrag } from './fileDrag';

export interface AttachZoneProps {
  /** The zone's text ("Drop to attach" by default). */
  label?: string;
  /** What is attached here already (files with the same target or hash are not added twice). */
  attached?: readonly Resource[];
  /** The new file references to add. */
  onAttach?: (refs: Resource[]) => void;
  /** Instead of attaching: the dropped paths from the computer as they are. */
  onFiles?: (paths: string[]) => void;
}

/** The new references that are not attached yet (by target, or by non-empty hash). */
export function notYetAttached(refs: readonly Resource[], attached: readonly Resource[]): Resource[] {
  const out: Resource[] = [];
  const holds = (r: Resource) =>
    [...attached, ...out].some(
      (a) => a.kind === 'file' && (a.target === r.target || (!!r.hash && a.hash === r.hash)),
    );
  for (const r of refs) if (!holds(r)) out.push(r);
  return out;
}

export function AttachZone({ label = 'Drop to attach', attached = [], onAttach, onFiles }: AttachZoneProps) {
  const dragging = useFileDrag();
  const [busy, setBusy] = useState(false);
  const { notice, say } = useNotice(2500);
  const [over, setOver] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  const latest = useRef({ attached, onAttach, onFiles });
  latest.current = { attached, onAttach, onFiles };

  const add = (refs: Resource[], dropped: number) => {
    const fresh = notYetAttached(refs, latest.current.attached);
    if (fresh.length > 0) latest.current.onAttach?.(fresh);
    else if (dropped > 0) {
      say(dropped === 1 ? 'That file is already here' : 'Those files are already here');
    }
  };

  const takePaths = async (paths: string[]) => {
    if (latest.current.onFiles) return latest.current.onFiles(paths);
    setBusy(true);
    try {
      add(await attachFiles(paths), paths.length);
    } finally {
      setBusy(false);
    }
  };

  const shown = dragging || busy || notice !== null;
  useEffect(() => {
    const el = ref.current;
    if (!el || !shown) return;
    return registerDropZone(el, (paths) => void takePaths(paths));
  });
  // While shown, the zone's host is a layer of its own: the zone covers its row but
  // never the pinned heads of the page and its sections.
  useEffect(() => {
    const host = ref.current?.parentElement;
    if (!host || !shown) return;
    host.classList.add('vdl-attach-target');
    return () => host.classList.remove('vdl-attach-target');
  }, [shown]);
  // The drag that ends away from the zone leaves it plain.
  useEffect(() => {
    if (!dragging) setOver(false);
  }, [dragging]);

  if (!shown) return null;
  return (
    <div
      ref={ref}
      className={`vdl-attach-zone${over ? ' vdl-over' : ''}`}
      data-vdl="attach-zone"
      onDragOver={(e) => {
        const types = Array.from(e.dataTransfer.types);
        if (!types.includes(fileRowType) && !types.includes('Files')) return;
        e.preventDefault();
        e.dataTransfer.dropEffect = 'copy';
        setOver(true);
      }}
      onDragLeave={(e) => {
        if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setOver(false);
      }}
      onDrop={(e) => {
        setOver(false);
        const json = e.dataTransfer.getData(fileRefType);
        const target = e.dataTransfer.getData(fileRowType);
        if (!json && !target) return; // files from the computer come through the host
        e.preventDefault();
        e.stopPropagation();
        let row: Partial<Resource> = {};
        try {
          row = json ? (JSON.parse(json) as Partial<Resource>) : {};
        } catch {
          row = {};
        }
        const ref: Resource = {
          id: crypto.randomUUID(),
          label: row.label ?? lastComponent(target),
          kind: 'file',
          target: row.target ?? target,
          ...(typeof row.hash === 'string' && row.hash ? { hash: row.hash } : {}),
        };
        add([ref], 1);
      }}
    >
      <span>{busy ? 'Adding…' : (notice ?? label)}</span>
    </div>
  );
}
