// A drawing that is a pop-out's own item: the drawing editor filling the window, wired to
// the pop-out's library operations. Its unsaved state is reported so that closing the
// window can ask first.
import { lazy, Suspense, useEffect, useState } from 'react';
import { diagramsHost, type DiagramUse } from '../../host/diagrams';
import type { LibraryOps } from '../../library/ops';
import type { ItemRef, Project } from '../../library/types';
import type { MadeFile } from '../../diagrams/files';
import { untitledDiagram } from '../../diagrams/rules';
import { addDiagramFile } from '../../diagrams/seams';
import { logError } from '../../kit/logError';

const DiagramEditor = lazy(() => import('../../diagrams/editor/DiagramEditor'));

export interface PopoutDrawingProps {
  project: Project;
  id: string;
  ops: LibraryOps;
  popIn: () => void;
  poppingIn: boolean;
  onDirtyChange: (dirty: boolean) => void;
  onSavedAsNew: (id: string) => void;
  onOpenPage: (page: ItemRef) => void;
  onClose: () => void;
}

export function PopoutDrawing({ project, id, ops, ...props }: PopoutDrawingProps) {
  const listedName = project.diagrams.find((d) => d.id === id)?.name;
  const [name, setName] = useState(listedName ?? '');
  const [uses, setUses] = useState<DiagramUse[]>([]);
  // The display name of a drawing that is not listed comes from where it is placed.
  useEffect(() => {
    if (listedName !== undefined) return;
    let live = true;
    void diagramsHost
      .nameOf(project, id)
      .then((n) => live && setName(n))
      .catch(() => {});
    return () => {
      live = false;
    };
    // Asked once per drawing; a rename here updates the field itself.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [id]);
  useEffect(() => {
    let live = true;
    diagramsHost
      .uses(project, id)
      .then((u) => live && setUses(u))
      .catch(logError('Could not find where the diagram is shown'));
    return () => {
      live = false;
    };
  }, [id, project]);

  return (
    <Suspense fallback={<div className="vdl-loading" aria-busy="true" />}>
      <DiagramEditor
        id={id}
        name={name}
        onNameChange={(n) => {
          setName(n);
          void ops.renameDiagram(project.id, id, n).catch(logError('Could not rename the diagram'));
        }}
        takenNames={project.diagrams.filter((d) => d.id !== id).map((d) => d.name)}
        listed={listedName !== undefined}
        onListedChange={(listed) =>
          void ops
            .setDiagramListed(project.id, id, listed, name)
            .catch(logError('Could not change the Diagrams list'))
        }
        uses={uses.map((u) => ({ where: u.where, open: () => props.onOpenPage(u.page) }))}
        onSaved={() => void ops.touchDiagram(project.id, id).catch(logError('Could not stamp the diagram'))}
        onSavedAsNew={(copy) => {
          void ops
            .setDiagramListed(project.id, copy, true, `${name || untitledDiagram} copy`)
            .then(() => props.onSavedAsNew(copy))
            .catch(logError('Could not list the copy'));
        }}
        onAddFile={(file: MadeFile) => addDiagramFile(ops, project, file)}
        layout="window"
        onPopIn={props.popIn}
        popInWait={props.poppingIn ? 'Going back to the main window…' : undefined}
        onDirtyChange={props.onDirtyChange}
        onClose={props.onClose}
      />
    </Suspense>
  );
}
