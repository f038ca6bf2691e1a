// One section's folder tree: the items outside any folder, then the folders, each a row
// that folds, renames in place, takes drops and unfolds under a held drag, with its
// items and subfolders inside. A render function over what the sidebar holds (folds,
// the folder being renamed, the drag), so the sidebar keeps its state in one place.
import type { ReactNode } from 'react';
import type { Arrangement } from '../../library/prefs';
import type { FolderKind } from '../../library/types';
import { FoldChevron, FolderTool } from '../../kit/FolderRow';
import { Icon } from '../../kit/icons';
import { RenameInput } from '../../kit/RenameField';
import {
  arrange,
  childrenOf,
  countInside,
  deriveFolders,
  isFolded,
  lastSegment,
  type Folds,
  type Listed,
} from './sidebarModel';
import type { useSidebarDrag } from './useSidebarDrag';

type Drag = ReturnType<typeof useSidebarDrag>;

export interface FolderTreeContext {
  how: Arrangement;
  /** The folders the project stores for this kind (empty ones included). */
  stored: string[];
  folds: Folds;
  renamingFolder: { kind: FolderKind; path: string } | null;
  dropAt: Drag['dropAt'];
  drag: Pick<Drag, 'accepts' | 'dropHandlers' | 'dragSource' | 'unfolds'>;
  openKey: (key: string) => void;
  toggle: (key: string) => void;
  startRename: (path: string) => void;
  /** The new name, or null when the rename was cancelled. */
  endRename: (path: string, name: string | null) => void;
  addFolder: (parent: string) => void;
  removeFolder: (path: string) => void;
}

export function folderTree(
  ctx: FolderTreeContext,
  kind: FolderKind,
  items: Listed[],
  row: (item: Listed) => ReactNode,
  emptyText: string,
): ReactNode {
  const { how, folds, renamingFolder, dropAt } = ctx;
  const { accepts, dropHandlers, dragSource, unfolds } = ctx.drag;
  const folders = deriveFolders(ctx.stored, items);
  const ordered = arrange(items, how);
  const itemsIn = (folder: string | null) => ordered.filter((it) => (it.group || null) === folder);
  if (items.length === 0 && folders.length === 0) return <p className="vdl-empty-text">{emptyText}</p>;

  const folderRow = (path: string): ReactNode => {
    const key = `${kind}/${path}`;
    const folded = isFolded(folds, key);
    const kids = childrenOf(folders, path, how);
    const own = itemsIn(path);
    const renaming = renamingFolder?.kind === kind && renamingFolder.path === path;
    const over = dropAt?.kind === kind && dropAt.target === path;
    const drop = dropHandlers(kind, path);
    return (
      <div className="vdl-folder" key={key} data-folder={path}>
        <div
          className={`vdl-row vdl-folder-row${over ? ' vdl-drop-into' : ''}`}
          title="Click to fold · double-click to rename · drag to move · drop items here"
          {...dragSource(kind, path, true)}
          {...drop}
          onDragOver={(e) => {
            drop.onDragOver(e);
            if (accepts(kind, path) && folded) unfolds.hover(path, () => ctx.openKey(key));
          }}
          onDragLeave={(e) => {
            const to = e.relatedTarget as Node | null;
            if (to && (e.currentTarget.parentElement?.contains(to) ?? false)) return;
            unfolds.leave(path);
          }}
          onClick={() => !renaming && ctx.toggle(key)}
          onDoubleClick={(e) => {
            e.preventDefault();
            ctx.startRename(path);
          }}
        >
          <FoldChevron folded={folded} />
          <Icon name="folder" />
          {renaming ? (
            <RenameInput
              initial={lastSegment(path)}
              label="Folder name"
              onDone={(name) => ctx.endRename(path, name)}
            />
          ) : (
            <span className="vdl-row-name">{lastSegment(path)}</span>
          )}
          <span className="vdl-count">{countInside(items, path)}</span>
          <span className="vdl-row-tools">
            <FolderTool title="New folder inside this one" onClick={() => ctx.addFolder(path)}>
              <Icon name="folder-plus" />
            </FolderTool>
            <FolderTool
              title="Remove this folder (what's in it moves up a level, nothing is deleted)"
              label="Remove folder"
              onClick={() => ctx.removeFolder(path)}
            >
              <Icon name="cross" size={12} />
            </FolderTool>
          </span>
        </div>
        {!folded && (own.length > 0 || kids.length > 0) && (
          <div className="vdl-folder-body" {...drop}>
            {own.map(row)}
            {kids.map(folderRow)}
          </div>
        )}
      </div>
    );
  };

  const topDrop = dropHandlers(kind, null);
  return (
    <div className="vdl-list" data-kind={kind} {...topDrop}>
      {itemsIn(null).map(row)}
      {dropAt?.kind === kind && dropAt.target === null && <div className="vdl-drop-line" />}
      {childrenOf(folders, null, how).map(folderRow)}
    </div>
  );
}
