// The page of the active checklist or doc.
import { ChecklistPage } from '../checklists/ChecklistPage';
import { useLibrary } from '../library/context';
import type { LibraryOps } from '../library/ops';
import { settingsCell, usePref } from '../library/prefs';
import type { Checklist, Doc, Project } from '../library/types';

export interface ItemPageProps {
  project: Project;
  kind: 'checklist' | 'doc';
  item: Checklist | Doc;
  ops: LibraryOps;
  /** Says that a control's work arrives in a later version. */
  onLater?: () => void;
}

export function ItemPage({ project, kind, item, ops, onLater }: ItemPageProps) {
  const context = useLibrary();
  const settings = usePref(settingsCell);
  if (kind === 'checklist') {
    const checklist = item as Checklist;
    return (
      <div className="vdl-item" data-kind={kind} data-id={checklist.id}>
        <ChecklistPage
          project={project}
          checklist={checklist}
          settings={{ stepsOpen: settings.stepsOpen, pictures: settings.pictures }}
          toggleTasks={(taskIds, done) => ops.toggleTasks(project.id, checklist.id, taskIds, done)}
          updateChecklist={(next) => ops.updateChecklist(project.id, next)}
          navigate={context.navigate}
          openPopout={context.popOut}
          openDiagram={(id) => context.openDiagram(id)}
          exportPage={() => {
            // The web export arrives with its own work; until then the button answers.
            onLater?.();
            return Promise.resolve(null);
          }}
        />
      </div>
    );
  }
  // The doc page arrives with the Markdown editor; until then the doc's text is shown.
  const doc = item as Doc;
  return (
    <article className="vdl-item vdl-item-page" data-kind={kind} data-id={doc.id}>
      <p className="vdl-kicker">Doc</p>
      <h1 className="vdl-item-title">{doc.name || 'Untitled'}</h1>
      <pre className="vdl-doc-source">{doc.body}</pre>
    </article>
  );
}
