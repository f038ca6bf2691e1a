// A pop-out window: one checklist, doc or drawing of one project in a window of its own.
// It holds the host's library with only its project, sends its page's changes to the host
// and follows every other window's changes through the host; the main window only tells
// it which item to show, to close, to flush, or that a pop-in was refused. It shows
// "Loading…" until its project is there and "This item was deleted" while its item is gone.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import '../../../../assets/css/app.css';
import { windowLabel } from '../../host/bridge';
import { dialog } from '../../host/dialog';
import { events, windows } from '../../host/ops';
import { LibraryProvider, projectLists, type LibraryContextValue } from '../../library/context';
import { libraryOps, type LibraryOps, type Mirror } from '../../library/ops';
import { LibraryMirror, libraryService, type Operation } from '../../library/service';
import { activeProject, findItem, type ItemRef, type Library } from '../../library/types';
import { Guard } from '../Guard';
import { ItemPage } from '../ItemPage';
import { SettingsPanel } from '../Settings';
import { useReadingWidth } from '../App';
import { backIndex } from '../nav';
import { installZoom } from '../zoom';
import { BackBar } from '../../kit/BackBar';
import { useBackShortcut } from '../../kit/useBackShortcut';
import { useDiagramEditorHost } from '../../diagrams/OpenDiagram';
import { attachFiles, useFileDrag, useWindowFileDrops, ViewerHost } from '../../files';
import { popoutTitle, type PopoutTarget } from './address';
import { popoutEvents as ev, type ItemMessage } from './events';
import { PopoutDrawing } from './PopoutDrawing';
import { closeMustAsk, popInWait } from './leaving';
import { moveTrail } from './trail';
import { logError } from '../../kit/logError';

const main = 'main';
const send = (event: string, payload: Record<string, unknown>) =>
  events
    .emitTo(main, event, { label: windowLabel, ...payload })
    .catch(logError(`Could not send ${event} to the main window`));

declare global {
  interface Window {
    /** The pop-out's state, for end-to-end runs. */
    __vdlPopout?: {
      item: () => ItemRef;
      trail: () => ItemRef[];
      drained: () => Promise<void>;
      ops: LibraryOps;
      library: () => Library;
    };
  }
}

export function PopoutRoot({ target }: { target: PopoutTarget }) {
  useReadingWidth();
  useEffect(() => installZoom(), []);
  const [settings, setSettings] = useState(false);
  useEffect(() => events.listen('settings', () => setSettings(true)), []);
  const [mirror, setMirror] = useState<LibraryMirror<Library> | null>(null);
  useEffect(() => {
    let live = true;
    libraryService
      .openPopout<Library>()
      .then((r) => live && setMirror(new LibraryMirror(r.library)))
      .catch(logError('Could not open the library'));
    return () => {
      live = false;
    };
  }, []);
  return (
    <>
      {mirror ? (
        <PopoutWindow mirror={mirror} target={target} />
      ) : (
        <div className="vdl-loading" role="status">
          Loading…
        </div>
      )}
      {settings && <SettingsPanel onClose={() => setSettings(false)} />}
      <ViewerHost />
    </>
  );
}

function PopoutWindow({ mirror, target }: { mirror: LibraryMirror<Library>; target: PopoutTarget }) {
  const [library, setLibrary] = useState(mirror.current);
  useEffect(() => mirror.subscribe(setLibrary), [mirror]);
  useEffect(() => mirror.follow(), [mirror]);

  // Every change this window sends, until the host has answered it.
  const inflight = useRef(new Set<Promise<unknown>>());
  const ops = useMemo(() => {
    const tracked = {
      apply: (operation: Operation) => {
        const p = mirror.apply(operation);
        inflight.current.add(p);
        const done = () => inflight.current.delete(p);
        p.then(done, done);
        return p;
      },
    };
    return libraryOps(tracked as unknown as Mirror);
  }, [mirror]);
  const drained = useCallback(async () => {
    while (inflight.current.size > 0) await Promise.allSettled([...inflight.current]);
  }, []);

  const project = activeProject(library);
  const [item, setItem] = useState<ItemRef>({ kind: target.kind, id: target.id });
  const itemRef = useRef(item);
  itemRef.current = item;
  const shown = item.kind === 'diagram' ? undefined : findItem(project, item);
  const removed = !project || (item.kind !== 'diagram' && !shown);
  const diagramName =
    item.kind === 'diagram' ? project?.diagrams.find((d) => d.id === item.id)?.name : undefined;
  const title = popoutTitle(item.kind, item.kind === 'diagram' ? diagramName : shown?.name, !removed);
  useEffect(() => {
    document.title = title;
    void windows.setTitle(title).catch(logError('Could not set the title'));
  }, [title]);

  // ---- Moving and going back ----
  const [trail, setTrail] = useState<ItemRef[]>([]);
  const trailRef = useRef(trail);
  trailRef.current = trail;
  const cameFrom = useRef<ItemRef | null>(null);
  const navigate = useCallback((to: ItemRef, back = false) => {
    cameFrom.current = itemRef.current;
    void send(ev.navigate, { kind: to.kind, id: to.id, back });
  }, []);
  const exists = useCallback((ref: ItemRef) => findItem(project, ref) !== undefined, [project]);
  const backAt = backIndex(trail, exists);
  const backTarget = backAt >= 0 ? trail[backAt] : null;
  const goBack = useCallback(() => {
    const i = backIndex(
      trailRef.current,
      (ref) => findItem(activeProject(mirror.current), ref) !== undefined,
    );
    if (i >= 0) navigate(trailRef.current[i], true);
  }, [mirror, navigate]);
  useBackShortcut(goBack);

  // ---- Drawings: over the page, or the window's own item ----
  const diagrams = useDiagramEditorHost({ project, ops, navigate: (t) => navigate(t) });
  const overlayId = diagrams.open?.id ?? null;
  useEffect(() => {
    if (item.kind !== 'diagram') void send(ev.overlay, { id: overlayId });
  }, [overlayId, item.kind]);
  // Unsaved changes in the window's own drawing, and in the drawing over its page.
  const drawingDirty = useRef(false);
  const overlayDirty = useRef(diagrams.dirty);
  overlayDirty.current = diagrams.dirty;
  const unsaved = useCallback(() => ({ own: drawingDirty.current, over: overlayDirty.current }), []);

  // ---- Closing: ask about an unsaved drawing, send what is under way, then go ----
  const checking = useRef(false);
  const closeCheck = useCallback(async (): Promise<boolean> => {
    if (checking.current) return false;
    if (!closeMustAsk(unsaved())) return true;
    checking.current = true;
    try {
      const answer = await dialog.message(
        "Your changes to this diagram haven't been saved. Close the window and lose them?",
        {
          title: 'Close without saving?',
          kind: 'warning',
          buttons: { ok: 'Close', cancel: 'Keep editing' },
        },
      );
      return answer === 'Close';
    } finally {
      checking.current = false;
    }
  }, [unsaved]);
  const closeWindow = useCallback(async () => {
    if (!(await closeCheck())) return;
    await drained();
    await windows.destroy(windowLabel).catch(logError('Could not close this window'));
  }, [closeCheck, drained]);

  // ---- Pop-in ----
  const [poppingIn, setPoppingIn] = useState(false);
  const popInRef = useRef({ poppingIn, close: diagrams.close });
  popInRef.current = { poppingIn, close: diagrams.close };
  const popIn = useCallback(() => {
    const now = popInRef.current;
    // An unsaved drawing over the page keeps the item here; a saved one is closed first.
    if (popInWait(now.poppingIn, unsaved()) !== undefined) return;
    setPoppingIn(true);
    void now
      .close()
      .then(drained)
      .then(() => send(ev.popIn, {}));
  }, [drained, unsaved]);
  const popInWaiting = popInWait(poppingIn, { own: false, over: diagrams.dirty });

  // ---- What the main window says ----
  useEffect(() => {
    const stops = [
      events.listen<ItemMessage>(ev.item, (m) => {
        if (!m || typeof m.id !== 'string') return;
        const next: ItemRef = { kind: m.kind, id: m.id };
        if (m.mine) setTrail((t) => moveTrail(t, cameFrom.current, next, m.back));
        setItem((old) => (old.kind === next.kind && old.id === next.id ? old : next));
      }),
      events.listen<{ id?: string }>(ev.showDiagram, (p) => {
        if (typeof p?.id === 'string')
          void diagrams.openDiagram(p.id).catch(logError('Could not open the diagram'));
      }),
      events.listen(ev.popInRefused, () => setPoppingIn(false)),
      events.listen(ev.close, () => void closeWindow()),
      events.listen(ev.flush, () => void drained().then(() => send(ev.flushed, {}))),
    ];
    void send(ev.ready, {});
    const stopClose = windows.onCloseRequested(async () => {
      if (!(await closeCheck())) return false;
      await drained();
      return true;
    });
    return () => {
      stops.forEach((s) => s());
      stopClose();
    };
    // Listening starts once; the handlers read the latest state through refs.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // ---- Files dropped on the window ----
  const fileDrag = useFileDrag();
  useWindowFileDrops(mirror, ops);

  useEffect(() => {
    window.__vdlPopout = {
      item: () => itemRef.current,
      trail: () => trailRef.current,
      drained,
      ops,
      library: () => mirror.current,
    };
  }, [drained, ops, mirror]);

  const context: LibraryContextValue = {
    ...projectLists(project),
    currentId: removed ? null : item.id,
    navigate: (t) => navigate(t),
    fileDrag,
    attachFiles,
    openDiagram: (id, onSaved) => {
      // A drawing to be placed opens over the page; any other goes where the main window says.
      if (onSaved) void diagrams.openDiagram(id, onSaved).catch(logError('Could not open the diagram'));
      else navigate({ kind: 'diagram', id });
    },
    popIn: removed ? undefined : popIn,
    popInWaiting,
  };

  if (removed)
    return (
      <div className="vdl-main vdl-popout" style={{ gridTemplateColumns: '1fr' }}>
        <main className="vdl-column">
          <div className="vdl-page-area">
            <div className="vdl-empty-page" role="alert">
              <h2>This item was deleted</h2>
              <p>It was deleted in the main window. Recently deleted keeps it for 30 days.</p>
              <div className="vdl-actions">
                <button type="button" className="vdl-button" onClick={() => void closeWindow()}>
                  Close window
                </button>
              </div>
            </div>
          </div>
        </main>
      </div>
    );

  if (item.kind === 'diagram' && project)
    return (
      <LibraryProvider value={context}>
        <PopoutDrawing
          key={item.id}
          project={project}
          id={item.id}
          ops={ops}
          popIn={popIn}
          poppingIn={poppingIn}
          onDirtyChange={(d) => (drawingDirty.current = d)}
          onSavedAsNew={(id) => navigate({ kind: 'diagram', id })}
          onOpenPage={(page) => navigate(page)}
          onClose={() =>
            void drained().then(() =>
              windows.destroy(windowLabel).catch(logError('Could not close this window')),
            )
          }
        />
      </LibraryProvider>
    );

  return (
    <LibraryProvider value={context}>
      <div className="vdl-main vdl-popout" style={{ gridTemplateColumns: '1fr' }}>
        <main className="vdl-column">
          {backTarget && (
            <BackBar
              name={findItem(project, backTarget)?.name}
              onBack={goBack}
              onDismiss={() => setTrail([])}
            />
          )}
          <div className="vdl-page-area">
            {project && shown && (
              <Guard
                key={`${item.kind}:${item.id}`}
                part="the page"
                resetKey={shown}
                fallback={
                  <div className="vdl-empty-page" role="alert">
                    <h2>This page could not be shown</h2>
                  </div>
                }
              >
                <ItemPage
                  project={project}
                  kind={item.kind as 'checklist' | 'doc'}
                  item={shown}
                  ops={ops}
                  popIn={popInWaiting ? { onClick: popIn, waiting: popInWaiting } : { onClick: popIn }}
                />
              </Guard>
            )}
          </div>
        </main>
      </div>
      {diagrams.view}
    </LibraryProvider>
  );
}
