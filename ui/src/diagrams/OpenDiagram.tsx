// The main window's side of the drawing editor: which drawing is open, and how the
// editor's requests reach the library (listing, renaming, stamping, copies, files).
// The editor itself (and the drawing component in it) loads on first use.
import { lazy, Suspense, useCallback, useEffect, useRef, useState } from 'react';
import { diagramsHost, type DiagramUse } from '../host/diagrams';
import type { LibraryOps } from '../library/ops';
import type { ItemRef, Project } from '../library/types';
import type { StoredScene, MadeFile } from './files';
import { sceneOf } from './files';
import { untitledDiagram } from './rules';
import { addDiagramFile, importDiagram as askForDiagram } from './seams';
import { logError } from '../kit/logError';

const DiagramEditor = lazy(() => import('./editor/DiagramEditor'));

/** Called after the first save of the drawing since it was opened, with the target and the name. */
export type OnDiagramSaved = (target: string, name: string) => void;

export interface OpenDrawing {
  id: string;
  name: string;
  /** Created from the sidebar or imported: listed at once, unlisted again if never saved. */
  isNew?: boolean;
  onSaved?: OnDiagramSaved;
  initialScene?: StoredScene;
  /** Opened from the sidebar or a page, so it may move to a window of its own. */
  mayPopOut?: boolean;
}

export function useDiagramEditorHost(args: {
  project: Project | undefined;
  ops: LibraryOps;
  navigate: (target: ItemRef) => void;
  onPopOut?: (drawing: OpenDrawing) => void;
}) {
  const { project, ops, navigate } = args;
  const [open, setOpen] = useState<OpenDrawing | null>(null);
  const [uses, setUses] = useState<DiagramUse[]>([]);
  // The open drawing has unsaved changes (its name included), as the editor reports them.
  const [dirty, setDirty] = useState(false);
  const savedOnce = useRef(false);
  const projectRef = useRef(project);
  projectRef.current = project;
  const openRef = useRef(open);
  openRef.current = open;

  const pid = project?.id ?? '';

  // Where the open drawing is shown, asked again whenever the project changes.
  useEffect(() => {
    if (!open || !project) return setUses([]);
    let live = true;
    diagramsHost
      .uses(project, open.id)
      .then((u) => live && setUses(u))
      .catch(logError('Could not find where the diagram is shown'));
    return () => {
      live = false;
    };
  }, [open?.id, project]);

  const show = useCallback((drawing: OpenDrawing) => {
    savedOnce.current = false;
    // The editor reports changes only; an imported scene starts out unsaved.
    setDirty(drawing.initialScene !== undefined);
    setOpen(drawing);
  }, []);

  /** Opens a drawing by id with its display name; `onSaved` runs after its first save. */
  const openDiagram = useCallback(
    async (id: string, onSaved?: OnDiagramSaved) => {
      const p = projectRef.current;
      const name = p ? await diagramsHost.nameOf(p, id).catch(() => '') : '';
      const listed = p?.diagrams.some((d) => d.id === id) ?? false;
      show({ id, name, onSaved, mayPopOut: onSaved === undefined && (listed || name !== '') });
    },
    [show],
  );

  /** "Draw a new diagram": a new listed drawing, unlisted again if never saved. */
  const newDiagram = useCallback(async () => {
    const p = projectRef.current;
    if (!p) return;
    const id = await diagramsHost.newId();
    await ops.setDiagramListed(p.id, id, true, '');
    show({ id, name: '', isNew: true });
  }, [ops, show]);

  /** "Import a diagram": the imported scene opens unsaved, listed at once under its name. */
  const importDiagram = useCallback(async () => {
    const p = projectRef.current;
    if (!p) return;
    const imported = await askForDiagram();
    if (!imported) return;
    const scene = sceneOf(imported.scene);
    if (!scene) throw new Error('That file holds no drawing.');
    const id = await diagramsHost.newId();
    await ops.setDiagramListed(p.id, id, true, imported.name);
    show({ id, name: imported.name, isNew: true, initialScene: scene });
  }, [ops, show]);

  const close = useCallback(async () => {
    const o = openRef.current;
    if (o?.isNew && !savedOnce.current && projectRef.current) {
      await ops
        .setDiagramListed(projectRef.current.id, o.id, false)
        .catch(logError('Could not unlist the diagram'));
    }
    setDirty(false);
    setOpen(null);
  }, [ops]);

  const view =
    open && project ? (
      <Suspense fallback={<div className="vdl-diagram-backdrop" aria-busy="true" />}>
        <DiagramEditor
          key={open.id}
          id={open.id}
          initialScene={open.initialScene}
          name={open.name}
          // Called when a save takes a new name; typing in the field renames nothing.
          onNameChange={(name) => {
            setOpen((o) => (o ? { ...o, name } : o));
            void ops.renameDiagram(pid, open.id, name).catch(logError('Could not rename the diagram'));
          }}
          takenNames={project.diagrams.filter((d) => d.id !== open.id).map((d) => d.name)}
          listed={project.diagrams.some((d) => d.id === open.id)}
          onListedChange={(listed) =>
            void ops
              .setDiagramListed(pid, open.id, listed, open.name)
              .catch(logError('Could not change the Diagrams list'))
          }
          uses={uses.map((u) => ({
            where: u.where,
            open: () => {
              void close();
              navigate(u.page);
            },
          }))}
          onSaved={(target, saved) => {
            void ops.touchDiagram(pid, open.id).catch(logError('Could not stamp the diagram'));
            if (!savedOnce.current) {
              savedOnce.current = true;
              open.onSaved?.(target, saved);
            }
          }}
          onSavedAsNew={(id, shown) => {
            const name = `${shown || untitledDiagram} copy`;
            void ops
              .setDiagramListed(pid, id, true, name)
              .then(() => show({ id, name, mayPopOut: true }))
              .catch(logError('Could not list the copy'));
          }}
          onAddFile={(file: MadeFile) => addDiagramFile(ops, project, file)}
          layout="modal"
          onDirtyChange={setDirty}
          onPopOut={
            open.mayPopOut && args.onPopOut
              ? () => {
                  const drawing = open;
                  setDirty(false);
                  setOpen(null);
                  args.onPopOut?.(drawing);
                }
              : undefined
          }
          onClose={() => void close()}
        />
      </Suspense>
    ) : null;

  return { open, dirty: open !== null && dirty, openDiagram, newDiagram, importDiagram, close, view };
}
