// The Files and External folders sections' rows: the project's files, and each linked
// folder with its state, its files grouped by subfolder, and its drop zone.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { FoldChevron, FolderTool } from '../kit/FolderRow';
import { Icon } from '../kit/icons';
import { ListRow, RowButton } from '../kit/ListRow';
import { RenameInput } from '../kit/RenameField';
import { useDragHoverUnfold } from '../kit/useDragHoverUnfold';
import { opener } from '../host/opener';
import { openResource } from '../docs/prose/links';
import type { LibraryOps } from '../library/ops';
import type { Arrangement } from '../library/prefs';
import type { Project, Resource } from '../library/types';
import {
  copyIntoFolder,
  exportIntoFolder,
  locateFolder,
  removeFile,
  renameFile,
  unlinkFolder,
} from './actions';
import { fileRefType, fileRowType, fileDragState, registerDropZone, useFileDrag } from './fileDrag';
import { fileRules, type ProjectFile } from '../host/files';
import { folderName, isCloudFolder, orderFolderFiles, type FolderEntry, type FolderState } from './model';
import { showInViewer } from './viewerSlot';
import { lastComponent } from '../kit/paths';
import { logError } from '../kit/logError';

/** Opens a file: pictures, videos and PDF files in the viewer, others with the system. */
export function openFile(file: { target: string; label: string }) {
  void openResource(
    { kind: 'file', target: file.target, label: file.label },
    { navigate: () => {}, openViewer: (path, name, viewer) => void showInViewer(path, name, viewer) },
  ).catch(logError('Failed to open file'));
}

/**
 * The project's files with their places. The host reads them from the library it holds,
 * so only the project's id crosses; they are asked for again only when a part that can
 * hold a file (the Files list, the checklists, the docs) is a new value, not on a rename,
 * and an unchanged answer keeps the list that is shown.
 */
export function useProjectFiles(project: Project | undefined): ProjectFile[] {
  const [files, setFiles] = useState<ProjectFile[]>([]);
  const shown = useRef('');
  const id = project?.id;
  const { files: own, checklists, docs } = project ?? {};
  useEffect(() => {
    let live = true;
    if (!id) {
      shown.current = '';
      setFiles([]);
      return;
    }
    fileRules
      .projectFiles(id)
      .then((list) => {
        if (!live) return;
        const text = JSON.stringify(list);
        if (text === shown.current) return;
        shown.current = text;
        setFiles(list);
      })
      .catch(logError('Could not list the project files'));
    return () => {
      live = false;
    };
  }, [id, own, checklists, docs]);
  return files;
}

/** Drag data of a file row: its target, and the whole reference for attach zones. */
function dragFile(e: React.DragEvent, file: Resource) {
  e.dataTransfer.setData(fileRowType, file.target);
  e.dataTransfer.setData(
    fileRefType,
    JSON.stringify({ label: file.label, target: file.target, ...(file.hash ? { hash: file.hash } : {}) }),
  );
  e.dataTransfer.setData('text/plain', file.target);
  e.dataTransfer.effectAllowed = 'copyMove';
  fileDragState.set(true);
}

export function FileRow({
  file,
  where,
  project,
  ops,
  onDragStart,
  onDragEnd,
}: {
  file: Resource;
  where: string;
  project: Project;
  ops: LibraryOps;
  /** The sidebar's own drag handling (moving the row into its folders), run first. */
  onDragStart?: (e: React.DragEvent) => void;
  onDragEnd?: (e: React.DragEvent) => void;
}) {
  const [renaming, setRenaming] = useState(false);
  return (
    <ListRow
      className="vdl-file-row"
      editing={
        renaming && (
          <RenameInput
            initial={file.label}
            label="File name"
            stem
            onDone={(name) => {
              setRenaming(false);
              if (name !== null)
                void renameFile(ops, project, file, name).catch(logError('Could not rename the file'));
            }}
          />
        )
      }
      row={{
        'data-target': file.target,
        draggable: true,
        onDragStart: (e) => {
          onDragStart?.(e);
          dragFile(e, file);
        },
        onDragEnd: (e) => {
          onDragEnd?.(e);
          fileDragState.set(false);
        },
      }}
      open={{ title: file.target, onClick: () => openFile(file), className: 'vdl-file-open' }}
      name={
        <>
          <span className="vdl-file-label">{file.label || file.target}</span>
          {where && <span className="vdl-file-where">Used in: {where}</span>}
        </>
      }
    >
      <RowButton title="Rename" label="Rename file" onClick={() => setRenaming(true)}>
        <Icon name="pencil" size={12} />
      </RowButton>
      <RowButton
        title="Delete from this project (the file itself stays on your computer)"
        label="Delete file"
        onClick={() => void removeFile(ops, project, file).catch(logError('Could not remove the file'))}
      >
        <Icon name="bin" />
      </RowButton>
    </ListRow>
  );
}

/** A checklist, doc or drawing row being dragged in the sidebar. */
export interface ItemDrag {
  kind: 'checklist' | 'doc' | 'diagram';
  id: string;
}

function FolderDropZone({
  folder,
  itemDrag,
  onNotice,
  children,
}: {
  folder: string;
  itemDrag: ItemDrag | null;
  onNotice: (text: string) => void;
  children?: ReactNode;
}) {
  const fileDrag = useFileDrag();
  const dragging = fileDrag || itemDrag !== null;
  const ref = useFolderDropZone(folder, dragging);
  if (!dragging) return <>{children}</>;
  return (
    <div
      ref={ref}
      className="vdl-folder-drop"
      onDragOver={(e) => {
        if (itemDrag) {
          e.preventDefault();
          e.stopPropagation();
          e.dataTransfer.dropEffect = 'move';
          return;
        }
        acceptFileRow(e);
      }}
      onDrop={(e) => {
        if (itemDrag) {
          e.preventDefault();
          e.stopPropagation();
          void exportIntoFolder(itemDrag, folder, onNotice);
          return;
        }
        dropFileRow(e, folder);
      }}
    >
      {children}
      <div className="vdl-drop-hint">
        {itemDrag
          ? `Drop to save a copy in ${folderName(folder)}`
          : `Drop to copy into ${folderName(folder)}`}
      </div>
    </div>
  );
}

/** What every linked folder is given from the sidebar, beside its own path and state. */
interface LinkedFolderContext {
  project: Project;
  ops: LibraryOps;
  arrangement: Arrangement;
  folded: (key: string) => boolean;
  toggle: (key: string) => void;
  itemDrag: ItemDrag | null;
  onNotice: (text: string) => void;
}

/** One linked folder: its heading, state and files. */
function LinkedFolder({
  folder,
  state,
  project,
  ops,
  arrangement,
  folded,
  toggle,
  itemDrag,
  onNotice,
}: {
  folder: string;
  state: FolderState | undefined;
} & LinkedFolderContext) {
  const key = `linked:${folder}`;
  const isFolded = folded(key);
  const cloud = isCloudFolder(folder);
  const name = folderName(folder);
  const unfold = useUnfoldOnDrag(isFolded, () => toggle(key));
  const files = state?.status === 'ok' ? state.files : [];
  let body: ReactNode;
  if (!state || state.status === 'reading') body = <p className="vdl-empty-text">Reading the folder…</p>;
  else if (state.status === 'missing')
    body = (
      <div className="vdl-folder-missing">
        <p className="vdl-empty-text">Not found on this computer.</p>
        <button
          type="button"
          className="vdl-button vdl-small"
          onClick={() =>
            void locateFolder(ops, project, folder).catch(logError('Could not locate the folder'))
          }
        >
          Locate folder…
        </button>
      </div>
    );
  else if (files.length === 0) body = <p className="vdl-empty-text">Nothing in this folder yet.</p>;
  else
    body = (
      <FolderFiles
        folder={folder}
        files={orderFolderFiles(files, arrangement)}
        folded={folded}
        toggle={toggle}
      />
    );

  const node = (
    <div className="vdl-linked-folder" data-folder={folder} data-status={state?.status ?? 'reading'}>
      <div
        className="vdl-row vdl-folder-row vdl-folder-toggle"
        role="button"
        tabIndex={0}
        title={cloud ? `${folder}\nCloud folder` : folder}
        aria-expanded={!isFolded}
        onClick={() => toggle(key)}
        {...unfold}
        onKeyDown={(e) => {
          if (e.key === 'Enter' || e.key === ' ') {
            e.preventDefault();
            toggle(key);
          }
        }}
      >
        <FoldChevron folded={isFolded} />
        <Icon name={cloud ? 'cloud' : 'folder'} />
        <span className="vdl-row-name">{name}</span>
        {state?.status === 'ok' && <span className="vdl-count">{files.length}</span>}
        <span className="vdl-row-tools">
          <FolderTool
            title="Open this folder on your computer"
            onClick={() => void opener.openPath(folder).catch(logError('Failed to open file'))}
          >
            <Icon name="open" size={12} />
          </FolderTool>
          <FolderTool
            title="Unlink this folder (nothing in it is deleted)"
            onClick={() =>
              void unlinkFolder(ops, project, folder).catch(logError('Could not unlink the folder'))
            }
          >
            <Icon name="cross" size={12} />
          </FolderTool>
        </span>
      </div>
      {!isFolded && (
        <div className="vdl-folder-body">
          {body}
          {state?.status === 'ok' && state.truncated && (
            <p className="vdl-empty-text">Showing the first {files.length} files.</p>
          )}
        </div>
      )}
    </div>
  );
  return state?.status === 'ok' ? (
    <FolderDropZone folder={folder} itemDrag={itemDrag} onNotice={onNotice}>
      {node}
    </FolderDropZone>
  ) : (
    node
  );
}

function FolderFiles({
  folder,
  files,
  folded,
  toggle,
}: {
  folder: string;
  files: FolderEntry[];
  folded: (key: string) => boolean;
  toggle: (key: string) => void;
}) {
  // Group by subfolder chain, top level first, groups in order of first appearance.
  const groups = new Map<string, FolderEntry[]>();
  for (const f of files) {
    const chain = f.folders.join(' › ');
    const list = groups.get(chain) ?? [];
    list.push(f);
    groups.set(chain, list);
  }
  const row = (f: FolderEntry) => (
    <div
      key={f.path}
      className="vdl-row vdl-item-row vdl-file-row"
      data-target={f.path}
      draggable
      onDragStart={(e) => dragFile(e, { id: f.path, label: f.name, kind: 'file', target: f.path })}
      onDragEnd={() => fileDragState.set(false)}
    >
      <button
        type="button"
        className="vdl-row-name vdl-row-open vdl-file-open"
        title={f.path}
        onClick={() => openFile({ target: f.path, label: f.name })}
      >
        <span className="vdl-file-label">{f.name}</span>
      </button>
    </div>
  );
  return (
    <>
      {(groups.get('') ?? []).map(row)}
      {[...groups.entries()]
        .filter(([chain]) => chain !== '')
        .map(([chain, list]) => {
          const key = `folder:${folder}/${list[0].folders.join('/')}`;
          const isFolded = folded(key);
          return (
            <div key={chain} className="vdl-subfolder">
              <SubfolderHeading
                chain={chain}
                count={list.length}
                into={parentOf(list[0].path)}
                isFolded={isFolded}
                toggle={() => toggle(key)}
              />
              {!isFolded && <div className="vdl-folder-body">{list.map(row)}</div>}
            </div>
          );
        })}
    </>
  );
}

/** The folder holding a path. */
function parentOf(path: string): string {
  const i = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return i > 0 ? path.slice(0, i) : path;
}

/** While something is dragged over a folded node, it unfolds after a moment. */
function useUnfoldOnDrag(isFolded: boolean, unfold: () => void) {
  const unfolds = useDragHoverUnfold();
  return {
    onDragEnter: () => {
      if (isFolded) unfolds.hover('node', unfold);
    },
    onDragLeave: (e: React.DragEvent) => {
      if (!e.currentTarget.contains(e.relatedTarget as Node | null)) unfolds.leave('node');
    },
  };
}

/** A subfolder's heading; files dropped on it are copied into that subfolder. */
function SubfolderHeading(props: {
  chain: string;
  count: number;
  into: string;
  isFolded: boolean;
  toggle: () => void;
}) {
  const { chain, count, into, isFolded, toggle } = props;
  const dragging = useFileDrag();
  const ref = useFolderDropZone(into, dragging);
  const unfold = useUnfoldOnDrag(isFolded, toggle);
  return (
    <div
      ref={ref}
      className="vdl-row vdl-folder-row vdl-folder-toggle"
      role="button"
      tabIndex={0}
      aria-expanded={!isFolded}
      onClick={toggle}
      {...unfold}
      onDragOver={acceptFileRow}
      onDrop={(e) => dropFileRow(e, into)}
    >
      <FoldChevron folded={isFolded} />
      <Icon name="folder" />
      <span className="vdl-row-name">{chain}</span>
      <span className="vdl-count">{count}</span>
    </div>
  );
}

export function LinkedFolders(
  props: {
    folders: string[];
    states: Readonly<Record<string, FolderState>>;
  } & LinkedFolderContext,
) {
  const { folders, states } = props;
  if (folders.length === 0)
    return <p className="vdl-empty-text">None linked. Link a cloud folder to share files with your team.</p>;
  return (
    <div className="vdl-list" data-kind="linked">
      {folders.map((f) => (
        <LinkedFolder key={f} {...props} folder={f} state={states[f]} />
      ))}
    </div>
  );
}

/** Over a folder's heading or drop zone: a sidebar file row may be dropped there. */
function acceptFileRow(e: React.DragEvent) {
  if (!Array.from(e.dataTransfer.types).includes(fileRowType)) return;
  e.preventDefault();
  e.dataTransfer.dropEffect = 'copy';
}

/** A sidebar file row dropped on a linked folder (or a subfolder): its file is copied
 *  into `folder`. Anything else dropped is left to the next handler. */
function dropFileRow(e: React.DragEvent, folder: string) {
  const json = e.dataTransfer.getData(fileRefType);
  if (!json) return;
  e.preventDefault();
  e.stopPropagation();
  fileDragState.set(false);
  const file = JSON.parse(json) as { label: string; target: string };
  void copyIntoFolder(folder, [{ name: file.label, source: { from: file.target } }]);
}

/** While files are dragged, the element behind the returned ref takes drops from the
 *  computer and copies them into `folder` (a linked folder's path). */
function useFolderDropZone(folder: string, dragging: boolean) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = ref.current;
    if (!el || !dragging) return;
    return registerDropZone(
      el,
      (paths) =>
        void copyIntoFolder(
          folder,
          paths.map((p) => ({ name: lastComponent(p), source: { from: p } })),
        ),
    );
  }, [dragging, folder]);
  return ref;
}
