// The open drawing as a document: loading its scene and the shape library, whether it
// has unsaved changes (by the fingerprint of its elements against the last save),
// saving it (or a copy of it) and closing it, asking first when changes are unsaved.
// A drawing opened with a scene of its own (an import) starts unsaved. A name typed
// in the bar and not yet saved counts as an unsaved change too.
import type { ExcalidrawElement } from '@excalidraw/excalidraw/element/types';
import type { ExcalidrawImperativeAPI, LibraryItems } from '@excalidraw/excalidraw/types';
import { useCallback, useEffect, useRef, useState, type MutableRefObject } from 'react';
import { askThreeWay, reportError } from '../../host/conventions';
import { diagramsHost } from '../../host/diagrams';
import { loadScene, readShapeLibrary, saveDrawing, type StoredScene } from '../files';
import { fingerprint, isTakenName } from '../rules';

/** What the document reads from its owner when it acts (the latest value, not the first). */
export interface DocumentOwner {
  /** The name as the bar shows it: the one a save takes. */
  name: string;
  /** The bar's name differs from the saved one. */
  renamed?: boolean;
  takenNames: readonly string[];
  onSaved: (target: string) => void;
  onSavedAsNew: (id: string) => void;
  onDirtyChange?: (dirty: boolean) => void;
  onClose: () => void;
}

export interface SaveOptions {
  /** Saves under a new id instead, for the owner to list as a copy. */
  copy?: boolean;
  closeAfter?: boolean;
}

type Loaded = { status: 'loading' } | { status: 'ready'; scene: StoredScene | null; fromFile: boolean };

export function useDiagramDocument(args: {
  id: string;
  initialScene?: StoredScene;
  owner: MutableRefObject<DocumentOwner>;
  api: MutableRefObject<ExcalidrawImperativeAPI | null>;
  say: (text: string) => void;
  /** The name is taken by another drawing: the user is to choose another, then save again. */
  onNameTaken: (closeAfter: boolean) => void;
}) {
  const { id, initialScene, owner, api, say } = args;
  const nameTaken = useRef(args.onNameTaken);
  nameTaken.current = args.onNameTaken;

  const [loaded, setLoaded] = useState<Loaded>(
    initialScene ? { status: 'ready', scene: initialScene, fromFile: false } : { status: 'loading' },
  );
  const [library, setLibrary] = useState<LibraryItems | null>(null);
  const [dirty, setDirty] = useState(initialScene !== undefined);
  const dirtyRef = useRef(dirty);
  dirtyRef.current = dirty;
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const baseline = useRef<number | null>(null);

  useEffect(() => {
    let live = true;
    if (!initialScene) {
      loadScene(id)
        .then((scene) => live && setLoaded({ status: 'ready', scene, fromFile: scene !== null }))
        .catch((e) => {
          console.error('Could not read the diagram', e);
          if (live) setLoaded({ status: 'ready', scene: null, fromFile: false });
        });
    }
    readShapeLibrary().then((items) => live && setLibrary(items));
    return () => {
      live = false;
    };
  }, [id, initialScene]);

  const setDirtyFlag = useCallback(
    (value: boolean) => {
      setDirty((was) => {
        if (was !== value) owner.current.onDirtyChange?.(value);
        return value;
      });
    },
    [owner],
  );

  /** Called with the elements on every change of the drawing: the first one sets the baseline. */
  const track = useCallback(
    (elements: readonly ExcalidrawElement[]) => {
      const fp = fingerprint(elements);
      if (baseline.current === null && !initialScene) baseline.current = fp;
      setDirtyFlag(baseline.current === null || fp !== baseline.current);
    },
    [initialScene, setDirtyFlag],
  );

  const save = useCallback(
    async (options: SaveOptions = {}): Promise<boolean> => {
      const editor = api.current;
      if (!editor || savingRef.current) return false;
      const p = owner.current;
      if (!options.copy && isTakenName(p.name, p.takenNames)) {
        nameTaken.current(options.closeAfter ?? false);
        return false;
      }
      savingRef.current = true;
      setSaving(true);
      try {
        const elements = editor.getSceneElements();
        const view = editor.getAppState();
        const files = editor.getFiles();
        const target = options.copy ? await diagramsHost.newId() : id;
        const preview = await saveDrawing(target, elements, view, files);
        if (options.copy) {
          owner.current.onSavedAsNew(target);
        } else {
          baseline.current = fingerprint(elements);
          setDirtyFlag(fingerprint(editor.getSceneElements()) !== baseline.current);
          owner.current.onSaved(preview);
          say('Saved');
        }
        if (options.closeAfter) owner.current.onClose();
        return true;
      } catch (e) {
        console.error('Could not save the diagram', e);
        await reportError("Couldn't save that diagram", e);
        return false;
      } finally {
        savingRef.current = false;
        setSaving(false);
      }
    },
    [id, api, owner, say, setDirtyFlag],
  );

  // A copy can be saved only of a drawing that was read from its file.
  const saveCopyOffered = loaded.status === 'ready' && loaded.fromFile;
  const saveCopyOfferedRef = useRef(saveCopyOffered);
  saveCopyOfferedRef.current = saveCopyOffered;

  /** The save keys: a copy when one is offered, else the drawing when it has changes. */
  const saveByKey = useCallback(
    (copy: boolean) => {
      if (copy) {
        if (saveCopyOfferedRef.current && !savingRef.current) void save({ copy: true });
      } else if (dirtyRef.current || owner.current.renamed) {
        void save();
      }
    },
    [save, owner],
  );

  const close = useCallback(async () => {
    if (savingRef.current) return;
    if (!dirtyRef.current && !owner.current.renamed) return owner.current.onClose();
    const answer = await askThreeWay("Your changes to this diagram haven't been saved.", {
      title: 'Save before closing?',
      yesLabel: 'Save',
      noLabel: 'Discard',
      cancelLabel: 'Keep editing',
    });
    if (answer === 'yes') await save({ closeAfter: true });
    else if (answer === 'no') owner.current.onClose();
  }, [owner, save]);

  return {
    loading: loaded.status === 'loading',
    scene: loaded.status === 'ready' ? loaded.scene : null,
    library,
    dirty,
    saving,
    saveCopyOffered,
    track,
    save,
    saveByKey,
    close,
  };
}
