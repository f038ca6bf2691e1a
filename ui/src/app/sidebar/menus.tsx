// The sidebar's menus: the project switcher, a section's "More" menu with its arrangement
// choices, and the rows they are made of. Which menu is open is the sidebar's state
// (`Menu`); what an entry does comes from the sidebar.
import type { CSSProperties } from 'react';
import { exportItem } from '../../exchange/exportItem';
import { importFromFile } from '../../exchange/import/importFile';
import { Popover } from '../../kit/Popover';
import type { LibraryOps } from '../../library/ops';
import { arrangeCell, arrangementOf, usePref, type ArrangeKey, type Arrangement } from '../../library/prefs';
import { itemCount, type Library, type Project } from '../../library/types';
import { itemsLabel } from './sidebarModel';
import { logError } from '../../kit/logError';

export type SectionName = 'Checklists' | 'Docs' | 'Diagrams' | 'Files' | 'External folders';

export const kindOfSection: Record<SectionName, ArrangeKey> = {
  Checklists: 'checklist',
  Docs: 'doc',
  Diagrams: 'diagram',
  Files: 'file',
  'External folders': 'linked',
};

export type Menu =
  | { type: 'project'; style: CSSProperties; anchor: HTMLElement }
  | { type: 'more'; section: SectionName; style: CSSProperties; anchor: HTMLElement }
  | { type: 'context'; style: CSSProperties; kind: 'checklist' | 'doc' | 'diagram'; id: string };

export interface MenuEntry {
  label: string;
  second?: string;
  run: () => void;
}

const arrangements: [Arrangement, string][] = [
  ['added', 'Date added'],
  ['recent', 'Most recent'],
  ['oldest', 'Least recent'],
  ['name', 'Name'],
];

export function ProjectMenu(props: {
  menu: Extract<Menu, { type: 'project' }>;
  library: Library;
  project: Project | undefined;
  ops: LibraryOps;
  onClose: () => void;
  onSelectProject: (id: string) => void;
  onDeleteProject: () => void;
  onNotice: (text: string) => void;
}) {
  const { menu, library, project, ops } = props;
  const close = props.onClose;
  return (
    <Popover
      style={menu.style}
      anchor={menu.anchor}
      onClose={close}
      className="vdl-project-menu"
      label="Projects"
    >
      {library.projects.map((p) => (
        <button
          type="button"
          role="menuitem"
          key={p.id}
          className={`vdl-menu-row${p.id === library.activeProjectId ? ' vdl-active' : ''}`}
          onClick={() => {
            close();
            props.onSelectProject(p.id);
          }}
        >
          <span className="vdl-menu-label">{p.name || 'Untitled project'}</span>
          <span className="vdl-menu-second">{itemsLabel(itemCount(p))}</span>
        </button>
      ))}
      <hr />
      <MenuAction
        label="+ New project"
        run={() => {
          close();
          void ops.addProject().catch(logError('Could not add a project'));
        }}
      />
      <MenuAction
        label="Import a project…"
        run={() => {
          close();
          void importFromFile(ops, 'project').catch(logError('Could not import a project'));
        }}
      />
      {project && (
        <MenuAction
          label="Export this project…"
          run={() => {
            close();
            // The export dialog reports a project's export in its own "Project exported" dialog.
            void exportItem('project', project.id);
          }}
        />
      )}
      {project && <MenuAction label={`Delete “${project.name}”`} warn run={props.onDeleteProject} />}
    </Popover>
  );
}

export function MoreMenu(props: {
  menu: Extract<Menu, { type: 'more' }>;
  actions: MenuEntry[];
  onClose: () => void;
}) {
  const { menu, actions, onClose: close } = props;
  const arrangementsNow = usePref(arrangeCell);
  const key = kindOfSection[menu.section];
  const chosen = arrangementOf(arrangementsNow, key);
  return (
    <Popover
      style={menu.style}
      anchor={menu.anchor}
      onClose={close}
      className="vdl-more-menu"
      label={`More for ${menu.section.toLowerCase()}`}
    >
      {actions.map((a) => (
        <MenuAction key={a.label} label={a.label} second={a.second} run={a.run} />
      ))}
      {actions.length > 0 && <hr />}
      <div className="vdl-menu-heading">Arrange by</div>
      {arrangements.map(([value, label]) => (
        <button
          type="button"
          role="menuitemradio"
          aria-checked={chosen === value}
          key={value}
          className="vdl-menu-row vdl-radio"
          onClick={() => {
            close();
            arrangeCell.set({ ...arrangeCell.get(), [key]: value });
          }}
        >
          <span className="vdl-tick">{chosen === value ? '✓' : ''}</span>
          <span className="vdl-menu-label">{label}</span>
        </button>
      ))}
    </Popover>
  );
}

export function MenuAction({
  label,
  second,
  warn,
  run,
}: {
  label: string;
  second?: string;
  warn?: boolean;
  run: () => void;
}) {
  return (
    <button
      type="button"
      role="menuitem"
      className={`vdl-menu-row vdl-action${warn ? ' vdl-warn' : ''}`}
      onClick={run}
    >
      <span className="vdl-menu-label">{label}</span>
      {second && <span className="vdl-menu-second">{second}</span>}
    </button>
  );
}
