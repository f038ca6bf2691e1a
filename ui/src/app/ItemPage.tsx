// The page of the active checklist or doc.
import { ChecklistPage } from '../checklists/ChecklistPage';
import { DocPage } from '../docs/DocPage';
import { exportItem } from '../exchange/exportItem';
import { runsHost } from '../host/runs';
import { AttachZone, showInViewer } from '../files';
import { useLibrary } from '../library/context';
import type { LibraryOps } from '../library/ops';
import { settingsCell, usePref } from '../library/prefs';
import type { Checklist, Doc, Project } from '../library/types';

export interface ItemPageProps {
  project: Project;
  kind: 'checklist' | 'doc';
  item: Checklist | Doc;
  ops: LibraryOps;
  /** In a pop-out: the button back to the main window, with its waiting text while it goes. */
  popIn?: { onClick: () => void; waiting?: string };
}

export function ItemPage({ project, kind, item, ops, popIn }: ItemPageProps) {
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
          popIn={popIn}
          openDiagram={(id) => context.openDiagram(id)}
          exportPage={() => exportItem('checklist', checklist.id)}
          openViewer={(path, name, viewer) => void showInViewer(path, name, viewer)}
          fileDrag={context.fileDrag}
          AttachZone={AttachZone}
          runs={
            context.popIn
              ? undefined
              : {
                  history: () => runsHost.history(project.id, checklist.id),
                  start: () => ops.startRun(project.id, checklist.id),
                  remove: (runId) => ops.deleteRun(project.id, runId),
                }
          }
        />
      </div>
    );
  }
  const doc = item as Doc;
  return (
    <div className="vdl-item" data-kind={kind} data-id={doc.id}>
      <DocPage
        doc={doc}
        updateDoc={(next) => ops.updateDoc(project.id, next)}
        editDocText={(edit) => ops.editDocText(project.id, doc.id, edit)}
        pictures={settings.pictures}
        readingWidth={settings.readingWidth}
        exportDoc={() => exportItem('doc', doc.id)}
        openViewer={(path, name, viewer) => void showInViewer(path, name, viewer)}
      />
    </div>
  );
}
