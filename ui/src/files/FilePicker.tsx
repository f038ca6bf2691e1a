// The file picker: an anchored popover listing the project's files not attached yet,
// narrowed by a filter, with "Browse computer…" for files elsewhere.
import { useEffect, useMemo, useState } from 'react';
import { AnchoredPopover } from '../kit/Popover';
import type { Project, Resource } from '../library/types';
import { everyFile, type ListedFile } from './everyFile';
import { useFolderStates } from './linkedFolders';

export interface FilePickerProps {
  anchor: HTMLElement;
  project: Project;
  /** What is attached already: files with the same target or hash are not offered. */
  attached?: readonly Resource[];
  /** A new reference (new id) to the chosen file. */
  onPick: (ref: Resource) => void;
  /** "Browse computer…": the caller opens the native dialog. */
  onBrowse?: () => void;
  onClose: () => void;
}

/** The entries left by the filter (label or where text, without case). */
export function filterFiles(files: readonly ListedFile[], attached: readonly Resource[], filter: string) {
  const q = filter.trim().toLowerCase();
  return files.filter((f) => {
    const r = f.resource;
    const hash = typeof r.hash === 'string' ? r.hash : '';
    if (attached.some((a) => a.target === r.target || (!!hash && a.hash === hash))) return false;
    return !q || r.label.toLowerCase().includes(q) || f.where.toLowerCase().includes(q);
  });
}

export function FilePicker({ anchor, project, attached = [], onPick, onBrowse, onClose }: FilePickerProps) {
  const states = useFolderStates();
  const [files, setFiles] = useState<ListedFile[]>([]);
  const [filter, setFilter] = useState('');
  useEffect(() => {
    let live = true;
    everyFile(project, states)
      .then((list) => live && setFiles(list))
      .catch((e) => console.error('Could not list the project files', e));
    return () => {
      live = false;
    };
  }, [project, states]);
  const shown = useMemo(() => filterFiles(files, attached, filter), [files, attached, filter]);
  const pick = (f: ListedFile) => {
    const { id: _id, ...rest } = f.resource;
    onPick({ ...rest, id: crypto.randomUUID(), kind: 'file' } as Resource);
    onClose();
  };
  return (
    <AnchoredPopover
      anchor={anchor}
      onClose={onClose}
      className="vdl-file-picker"
      label="Pick a file"
      width={320}
      maxHeight={360}
      closeOnScroll
    >
      <input
        className="vdl-file-picker-filter"
        autoFocus
        placeholder="Find a file in this project…"
        aria-label="Find a file"
        value={filter}
        onChange={(e) => setFilter(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter' && shown.length === 1) {
            e.preventDefault();
            pick(shown[0]);
          }
        }}
      />
      <div className="vdl-file-picker-list">
        {shown.length === 0 ? (
          <p className="vdl-empty-text">No file by that name</p>
        ) : (
          shown.map((f) => (
            <button
              type="button"
              role="menuitem"
              key={f.resource.target}
              className="vdl-menu-row"
              title={f.resource.target}
              onClick={() => pick(f)}
            >
              <span className="vdl-menu-label">{f.resource.label}</span>
              <span className="vdl-menu-second">{f.where}</span>
            </button>
          ))
        )}
      </div>
      {onBrowse && (
        <>
          <hr />
          <button
            type="button"
            role="menuitem"
            className="vdl-menu-row vdl-action"
            onClick={() => {
              onClose();
              onBrowse();
            }}
          >
            <span className="vdl-menu-label">Browse computer…</span>
          </button>
        </>
      )}
    </AnchoredPopover>
  );
}
