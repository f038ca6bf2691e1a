// The sidebar: the project switcher, the five sections with their folder trees, and
// the footer. Folder changes go to the engine as library operations.
import { useRef, useState, type ReactNode } from 'react';
import type { LibraryOps } from '../../library/ops';
import { arrangeCell, arrangementOf, usePref } from '../../library/prefs';
import { libraryService } from '../../library/service';
import {
  stepCount,
  tickedCount,
  type Checklist,
  type Doc,
  type FolderKind,
  type ItemKind,
  type ItemRef,
  type Library,
  type Project,
} from '../../library/types';
import { shortcut } from '../../kit/platform';
import { Guard } from '../Guard';
import { laterWork } from '../../kit/later';
import {
  addFile,
  FileRow,
  LinkedFolders,
  linkFolder,
  linkedFoldersOf,
  useFolderStates,
  useProjectFiles,
} from '../../files';
import { confirm } from '../../host/conventions';
import { diagramsHost } from '../../host/diagrams';
import { namesHost } from '../../host/names';
import { importFromFile } from '../../exchange/import/importFile';
import { openAiImport } from '../../exchange/import/openAiImport';
import { Icon, Mark } from '../../kit/icons';
import { folderTree } from './FolderTree';
import { ItemRow, type ItemRowActs } from './ItemRow';
import { useSidebarDrag } from './useSidebarDrag';
import {
  kindOfSection,
  MenuAction,
  MoreMenu,
  ProjectMenu,
  type Menu,
  type MenuEntry,
  type SectionName,
} from './menus';
import { ListRow, RowButton } from '../../kit/ListRow';
import { RenameInput } from '../../kit/RenameField';
import { placeAtPointer, placeBelow, Popover } from '../../kit/Popover';
import { isFolded, toggleFold, type Folds, type Listed } from './sidebarModel';
import { logError } from '../../kit/logError';

export interface SidebarProps {
  library: Library;
  project: Project | undefined;
  ops: LibraryOps;
  width: number;
  deletedCount: number;
  /** "{kind}:{id}" of items shown in other windows. */
  openElsewhere: ReadonlySet<string>;
  onSelectProject: (id: string) => void;
  onOpenDialog: (d: 'settings' | 'deleted' | 'about') => void;
  onNotice: (text: string) => void;
  /** "Draw a new diagram". */
  onNewDiagram?: () => void;
  /** "Import a diagram". */
  onImportDiagram?: () => void;
  /** Opens a listed drawing in the editor. */
  onOpenDiagram?: (id: string) => void;
  /** "Open in New Window" on a row. */
  onOpenInWindow?: (item: ItemRef) => void;
}

export function Sidebar(props: SidebarProps) {
  const { library, project, ops, deletedCount, openElsewhere, onNotice } = props;
  const arrangementsNow = usePref(arrangeCell);
  const [folds, setFolds] = useState<Folds>({});
  const [menu, setMenu] = useState<Menu | null>(null);
  const [renamingProject, setRenamingProject] = useState(false);
  const [renamingFolder, setRenamingFolder] = useState<{ kind: FolderKind; path: string } | null>(null);

  const pid = project?.id ?? '';
  const active = library.active;
  const openKey = (key: string) => setFolds((f) => ({ ...f, [key]: false }));
  const toggle = (key: string) => setFolds((f) => toggleFold(f, key));
  const { drag, dropAt, scroller, pointerY, unfolds, endDrag, accepts, dropHandlers, dragSource } =
    useSidebarDrag(ops, pid, openKey);

  // ---- Folders ----
  const addFolder = async (kind: FolderKind, parent: string | null, section: SectionName) => {
    setMenu(null);
    if (!project) return;
    try {
      const path = await ops.addGroup(pid, kind, parent);
      setFolds((f) => ({ ...f, [section]: false, ...(parent ? { [`${kind}/${parent}`]: false } : {}) }));
      if (path) setRenamingFolder({ kind, path });
    } catch (e) {
      console.error('Could not add a folder', e);
    }
  };

  // ---- Items ----
  const deleteItem = async (kind: ItemKind, item: Checklist | Doc) => {
    const hasContent =
      kind === 'checklist' ? stepCount(item as Checklist) > 0 : (item as Doc).body.trim() !== '';
    if (hasContent) {
      const days = await namesHost.retentionDays();
      const ok = await confirm(
        `“${item.name}” has content in it. Delete this ${kind}?\n\nIt waits in Recently deleted for ${days} days.`,
        { title: `Delete ${kind}`, kind: 'warning', okLabel: 'Delete', cancelLabel: 'Cancel' },
      );
      if (!ok) return;
    }
    await ops.remove(kind, item.id).catch(logError('Could not delete that'));
  };

  const deleteProject = async () => {
    setMenu(null);
    if (!project) return;
    try {
      const q = await libraryService.deleteProjectQuestion(project.id);
      if (q) {
        const ok = await confirm(q.message, {
          title: q.title,
          kind: q.kind,
          okLabel: q.ok,
          cancelLabel: q.cancel,
        });
        if (!ok) return;
      }
      await ops.deleteProject(project.id);
    } catch (e) {
      console.error('Could not delete the project', e);
    }
  };

  const openContext = (e: React.MouseEvent, kind: 'checklist' | 'doc' | 'diagram', id: string) => {
    e.preventDefault();
    setMenu({ type: 'context', style: placeAtPointer(e.clientX, e.clientY), kind, id });
  };

  // ---- Lists ----
  const tree = (
    kind: FolderKind,
    section: SectionName,
    items: Listed[],
    row: (item: Listed) => ReactNode,
    emptyText: string,
  ) =>
    folderTree(
      {
        how: arrangementOf(arrangementsNow, kind),
        stored: project?.groups?.[kind] ?? [],
        folds,
        renamingFolder,
        dropAt,
        drag: { accepts, dropHandlers, dragSource, unfolds },
        openKey,
        toggle,
        startRename: (path) => setRenamingFolder({ kind, path }),
        endRename: (path, name) => {
          setRenamingFolder(null);
          if (name !== null)
            void ops.renameGroup(pid, kind, path, name).catch(logError('Could not rename the folder'));
        },
        addFolder: (parent) => void addFolder(kind, parent, section),
        removeFolder: (path) =>
          void ops.deleteGroup(pid, kind, path).catch(logError('Could not remove the folder')),
      },
      kind,
      items,
      row,
      emptyText,
    );

  // One object for all item rows, refreshed on every draw (see ItemRow).
  const rowActs = useRef({} as ItemRowActs);
  Object.assign(rowActs.current, {
    open: (kind, id) => void ops.select({ kind, id }).catch(logError('Could not open that item')),
    contextMenu: openContext,
    remove: (kind, id) => {
      const item = (kind === 'checklist' ? project?.checklists : project?.docs)?.find((x) => x.id === id);
      if (item) void deleteItem(kind, item);
    },
    dragStart: (e, kind, id) => dragSource(kind, id, false).onDragStart(e),
    dragEnd: endDrag,
  } satisfies ItemRowActs);

  const itemRow = (kind: ItemKind) => {
    const items = new Map<string, Checklist | Doc>(
      ((kind === 'checklist' ? project?.checklists : project?.docs) ?? []).map((x) => [x.id, x]),
    );
    return (l: Listed) => {
      const item = items.get(l.key);
      if (!item || !project) return null;
      const steps = kind === 'checklist' ? stepCount(item as Checklist) : 0;
      return (
        <ItemRow
          key={item.id}
          kind={kind}
          id={item.id}
          name={item.name}
          active={active?.kind === kind && active.id === item.id}
          elsewhere={openElsewhere.has(`${kind}:${item.id}`)}
          steps={steps}
          ticked={steps > 0 ? tickedCount(project, item as Checklist) : 0}
          acts={rowActs.current}
        />
      );
    };
  };

  // Unlisting asks first, naming where the drawing stays; no file is deleted.
  const removeDiagram = async (id: string) => {
    if (!project) return;
    try {
      const q = await diagramsHost.removeQuestion(project, id);
      if (!(await confirm(q.message, { title: q.title, kind: q.kind, okLabel: q.ok, cancelLabel: q.cancel })))
        return;
      await ops.setDiagramListed(pid, id, false);
    } catch (e) {
      logError('Could not remove the diagram')(e);
    }
  };

  const diagramRow = (l: Listed) => (
    <ListRow
      key={l.key}
      row={{ 'data-id': l.key, ...dragSource('diagram', l.key, false) }}
      open={{
        title: 'Open the drawing',
        onClick: () => (props.onOpenDiagram ? props.onOpenDiagram(l.key) : onNotice(laterWork)),
        onContextMenu: (e) => openContext(e, 'diagram', l.key),
      }}
      name={l.name || 'Untitled diagram'}
    >
      <RowButton
        title="Remove from this list (the drawing stays where it is used)"
        label="Remove diagram from the list"
        onClick={() => void removeDiagram(l.key)}
      >
        <Icon name="cross" size={12} />
      </RowButton>
    </ListRow>
  );

  // Files: the project's files, except those listed under a linked folder right now.
  const folderStates = useFolderStates();
  const linkedFolders = linkedFoldersOf(project);
  const projectFiles = useProjectFiles(project);
  const inFolders = new Set<string>();
  for (const f of linkedFolders) {
    const st = folderStates[f];
    if (st?.status === 'ok') st.files.forEach((e) => inFolders.add(e.path));
  }
  const shownFiles = projectFiles.filter((f) => !inFolders.has(f.resource.target));
  const fileRow = (l: Listed) => {
    const f = shownFiles.find((x) => x.resource.target === l.key);
    if (!f || !project) return null;
    const moving = dragSource('file', l.key, false);
    return (
      <FileRow
        key={l.key}
        file={f.resource}
        where={f.where}
        project={project}
        ops={ops}
        onDragStart={moving.onDragStart}
        onDragEnd={moving.onDragEnd}
      />
    );
  };

  const asListed = (xs: { id: string; name: string; group?: string; updatedAt?: string }[]): Listed[] =>
    xs.map((x) => ({ key: x.id, name: x.name, group: x.group, updatedAt: x.updatedAt }));
  const files: Listed[] = shownFiles.map(({ resource: f }) => ({
    key: f.target,
    name: f.label,
    group: project?.fileGroups?.[f.target],
  }));

  // ---- Sections ----
  const section = (
    name: SectionName,
    add: { label: string; title?: string; run: () => void },
    body: () => ReactNode,
    more = true,
  ) => {
    const folded = isFolded(folds, name);
    const lower = name.toLowerCase();
    const kind = kindOfSection[name];
    const dropKind = kind === 'linked' ? null : kind;
    const topDrop = dropKind ? dropHandlers(dropKind, null) : {};
    return (
      <section className="vdl-section" data-section={name}>
        <div className="vdl-section-head" {...topDrop}>
          <button
            type="button"
            className="vdl-section-toggle"
            title={folded ? `Show ${lower}` : `Hide ${lower}`}
            aria-expanded={!folded}
            onClick={() => toggle(name)}
          >
            <Icon name={folded ? 'chevron-right' : 'chevron-down'} size={12} />
            <span>{name}</span>
          </button>
          {more && (
            <button
              type="button"
              className="vdl-icon-button"
              title={`More for ${lower}`}
              aria-label={`More for ${lower}`}
              onClick={(e) => {
                const anchor = e.currentTarget;
                setMenu((m) =>
                  m?.type === 'more' && m.section === name
                    ? null
                    : { type: 'more', section: name, anchor, style: placeBelow(anchor, 230, 12) },
                );
              }}
            >
              <Icon name="dots" />
            </button>
          )}
          <button
            type="button"
            className="vdl-icon-button"
            title={add.title ?? add.label}
            aria-label={add.label}
            onClick={add.run}
          >
            <Icon name="plus" />
          </button>
        </div>
        {!folded && (
          <div className="vdl-section-body">
            <Guard
              part={`the ${name} section`}
              resetKey={project}
              render={body}
              fallback={<p className="vdl-empty-text">This list could not be shown.</p>}
            />
          </div>
        )}
      </section>
    );
  };

  const moreActions = (name: SectionName): MenuEntry[] => {
    const later = () => {
      setMenu(null);
      onNotice(laterWork);
    };
    const importing = (start: () => Promise<unknown>) => () => {
      setMenu(null);
      void start().catch(logError('Could not import'));
    };
    const folder = (kind: FolderKind) => ({
      label: 'New folder',
      run: () => void addFolder(kind, null, name),
    });
    switch (name) {
      case 'Checklists':
        return [
          {
            label: 'Import an exported page',
            second: 'An .html file exported from this app',
            run: importing(() => importFromFile(ops, 'checklist')),
          },
          {
            label: 'Import from a document (AI)',
            second: 'Word doc or PDF → steps',
            run: importing(() => openAiImport('checklist', ops)),
          },
          folder('checklist'),
        ];
      case 'Docs':
        return [
          {
            label: 'Import a Markdown or text file',
            second: 'A .md or .txt file, pictures beside it and all',
            run: importing(() => importFromFile(ops, 'markdown')),
          },
          {
            label: 'Import an exported page',
            second: 'An .html file exported from this app',
            run: importing(() => importFromFile(ops, 'doc')),
          },
          {
            label: 'Import from a document (AI)',
            second: 'Word doc or PDF → a reference page',
            run: importing(() => openAiImport('doc', ops)),
          },
          folder('doc'),
        ];
      case 'Diagrams':
        return [
          {
            label: 'Import a diagram',
            second: 'Excalidraw, draw.io or Mermaid, or a PNG or SVG with its drawing inside',
            run: props.onImportDiagram ? () => (setMenu(null), props.onImportDiagram?.()) : later,
          },
          folder('diagram'),
        ];
      case 'Files':
        return [folder('file')];
      default:
        return [];
    }
  };

  const projectMenuButton = useRef<HTMLButtonElement>(null);

  return (
    <aside className="vdl-sidebar" aria-label="Sidebar">
      <div className="vdl-brand">
        <Mark />
        <span className="vdl-brand-name">Vandrel</span>
      </div>
      <div className="vdl-project-row">
        {renamingProject && project ? (
          <RenameInput
            initial={project.name}
            label="Project name"
            onDone={(name) => {
              setRenamingProject(false);
              if (name === null) return;
              void ops
                .renameProject(pid, name.trim() || 'Untitled project')
                .catch(logError('Could not rename the project'));
            }}
          />
        ) : (
          <>
            <button
              ref={projectMenuButton}
              type="button"
              className="vdl-project-button"
              title="Switch project"
              aria-haspopup="menu"
              aria-expanded={menu?.type === 'project'}
              onClick={(e) => {
                const anchor = e.currentTarget;
                setMenu((m) =>
                  m?.type === 'project'
                    ? null
                    : { type: 'project', anchor, style: placeBelow(anchor, 230, 10) },
                );
              }}
            >
              <span className="vdl-project-name">{project?.name || 'No project'}</span>
              <Icon name="chevron-down" size={12} />
            </button>
            <button
              type="button"
              className="vdl-icon-button"
              title="Rename project"
              aria-label="Rename project"
              disabled={!project}
              onClick={() => setRenamingProject(true)}
            >
              <Icon name="pencil" />
            </button>
          </>
        )}
      </div>

      <div
        className="vdl-sidebar-scroll"
        ref={scroller}
        onDragOver={(e) => {
          if (drag) pointerY.current = e.clientY;
        }}
        onDragLeave={(e) => {
          if (!e.currentTarget.contains(e.relatedTarget as Node | null)) pointerY.current = null;
        }}
        onDrop={endDrag}
      >
        {section(
          'Checklists',
          {
            label: 'New checklist',
            run: () => void ops.addChecklist().catch(logError('Could not add a checklist')),
          },
          () =>
            tree(
              'checklist',
              'Checklists',
              asListed(project?.checklists ?? []),
              itemRow('checklist'),
              'No checklists yet.',
            ),
        )}
        {section(
          'Docs',
          { label: 'New doc', run: () => void ops.addDoc().catch(logError('Could not add a doc')) },
          () => tree('doc', 'Docs', asListed(project?.docs ?? []), itemRow('doc'), 'No docs yet.'),
        )}
        {section(
          'Diagrams',
          {
            label: 'Draw a new diagram',
            run: () => (props.onNewDiagram ? props.onNewDiagram() : onNotice(laterWork)),
          },
          () =>
            tree('diagram', 'Diagrams', asListed(project?.diagrams ?? []), diagramRow, 'No diagrams yet.'),
        )}
        {section(
          'Files',
          {
            label: 'Add a file',
            run: () => project && void addFile(ops, project).catch(logError('Could not add the file')),
          },
          () => tree('file', 'Files', files, fileRow, 'No files yet — or drop one on the window.'),
        )}
        {section(
          'External folders',
          {
            label: 'Link a folder',
            title:
              'Link a folder — a cloud folder or one on this computer. Its files show here, kept up to date',
            run: () => project && void linkFolder(ops, project).catch(logError('Could not link the folder')),
          },
          () =>
            project ? (
              <LinkedFolders
                project={project}
                folders={linkedFolders}
                states={folderStates}
                ops={ops}
                arrangement={arrangementOf(arrangementsNow, 'linked')}
                folded={(key) => isFolded(folds, key)}
                toggle={toggle}
                itemDrag={
                  drag && !drag.folder && drag.kind !== 'file' ? { kind: drag.kind, id: drag.key } : null
                }
                onNotice={onNotice}
              />
            ) : (
              <p className="vdl-empty-text">
                None linked. Link a cloud folder to share files with your team.
              </p>
            ),
          false,
        )}
      </div>

      <footer className="vdl-sidebar-foot">
        <button type="button" className="vdl-foot-button" onClick={() => props.onOpenDialog('deleted')}>
          <Icon name="bin" />
          <span>Recently deleted</span>
          {deletedCount > 0 && <span className="vdl-badge">{deletedCount}</span>}
        </button>
        <button type="button" className="vdl-foot-button" onClick={() => props.onOpenDialog('about')}>
          <span>About &amp; licences</span>
        </button>
        <button
          type="button"
          className="vdl-icon-button vdl-gear"
          title={`Settings (${shortcut(',')})`}
          aria-label="Settings"
          onClick={() => props.onOpenDialog('settings')}
        >
          <Icon name="gear" size={16} />
        </button>
      </footer>

      {menu?.type === 'project' && (
        <ProjectMenu
          menu={menu}
          library={library}
          project={project}
          ops={ops}
          onClose={() => setMenu(null)}
          onSelectProject={props.onSelectProject}
          onDeleteProject={() => void deleteProject()}
          onNotice={onNotice}
        />
      )}
      {menu?.type === 'more' && (
        <MoreMenu menu={menu} actions={moreActions(menu.section)} onClose={() => setMenu(null)} />
      )}
      {menu?.type === 'context' && (
        <Popover style={menu.style} onClose={() => setMenu(null)} className="vdl-context-menu">
          <MenuAction
            label="Open in New Window"
            run={() => {
              setMenu(null);
              if (props.onOpenInWindow) props.onOpenInWindow({ kind: menu.kind, id: menu.id });
              else onNotice(laterWork);
            }}
          />
        </Popover>
      )}
    </aside>
  );
}
