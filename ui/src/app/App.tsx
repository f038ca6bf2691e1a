// The main window: loads the library, lays out the sidebar, the divider and the page
// area, keeps the back trail and opens the dialogs. The load and its screens, and the
// answers to the host's events, are in files of their own beside it.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { SkipLink } from '../kit/SkipLink';
import '../../../assets/css/app.css';
import { windowLabel } from '../host/bridge';
import { events } from '../host/ops';
import { LibraryProvider, projectLists, type LibraryContextValue } from '../library/context';
import { libraryOps, type LibraryOps } from '../library/ops';
import {
  clampSidebarWidth,
  settingsCell,
  sidebarWidthCell,
  sidebarWidthLimits,
  usePref,
} from '../library/prefs';
import type { LibraryMirror } from '../library/service';
import { activeProject, findItem, type ItemRef, type Library } from '../library/types';
import { About } from './about/About';
import { Cards } from './updates/Cards';
import { useAppCorner } from './updates/useAppCorner';
import { Guard } from './Guard';
import { Notice, useNotice } from '../kit/Notice';
import { ItemPage } from './ItemPage';
import { LoadScreen } from './LoadScreen';
import { backIndex, pushTrail } from './nav';
import { BackBar } from '../kit/BackBar';
import { useBackShortcut } from '../kit/useBackShortcut';
import { RecentlyDeleted } from './RecentlyDeleted';
import { QuickSwitcher } from '../search/QuickSwitcher';
import { openResult } from '../search/openResult';
import { SaveProblem } from './SaveProblem';
import { SettingsPanel } from './Settings';
import { Sidebar } from './sidebar/Sidebar';
import { useHostEvents } from './useHostEvents';
import { useLibraryLoad } from './useLibraryLoad';
import { installZoom } from './zoom';
import { useDiagramEditorHost } from '../diagrams/OpenDiagram';
import { usePopouts } from './popout/usePopouts';
import { diagramIntoFolder } from '../diagrams/intoFolder';
import { connectFolderExports } from '../exchange/intoFolder';
import {
  attachFiles,
  linkedFoldersOf,
  useFileDrag,
  useLinkedFolderScans,
  useWindowFileDrops,
  ViewerHost,
} from '../files';
import { logError } from '../kit/logError';

declare global {
  interface Window {
    /** The main window's navigation and operations, for end-to-end runs. */
    __vdlMain?: {
      navigate: (t: ItemRef) => void;
      ops: LibraryOps;
      trail: () => ItemRef[];
      library: () => Library;
      popouts: () => string[];
    };
  }
}

export function useReadingWidth() {
  useEffect(() => {
    const apply = () =>
      document.documentElement.style.setProperty('--reading-max', `${settingsCell.get().readingWidth}px`);
    apply();
    return settingsCell.subscribe(apply);
  }, []);
}

export function App() {
  return windowLabel === 'main' ? <MainRoot /> : <OtherWindowRoot />;
}

// Windows other than the main one share the display preferences and their own
// Settings panel; what they show is the pop-out work's.
function OtherWindowRoot() {
  const [settings, setSettings] = useState(false);
  useReadingWidth();
  useEffect(() => installZoom(), []);
  useEffect(() => events.listen('settings', () => setSettings(true)), []);
  return (
    <>
      <div className="vdl-loading" />
      {settings && <SettingsPanel onClose={() => setSettings(false)} />}
      <ViewerHost />
    </>
  );
}

function MainRoot() {
  useReadingWidth();
  useEffect(() => installZoom(), []);
  const { loaded, busy, retry } = useLibraryLoad();
  if (loaded.status !== 'ready') return <LoadScreen loaded={loaded} busy={busy} retry={retry} />;
  return <MainWindow mirror={loaded.mirror} notices={loaded.notices} />;
}

type DialogName = 'settings' | 'deleted' | 'about';

function MainWindow({ mirror, notices }: { mirror: LibraryMirror<Library>; notices: string[] }) {
  const [library, setLibrary] = useState(mirror.current);
  useEffect(() => mirror.subscribe(setLibrary), [mirror]);
  const ops = useMemo(() => libraryOps(mirror), [mirror]);
  const project = activeProject(library);
  const active = library.active;
  const activeItem = findItem(project, active);

  // ---- Back trail ----
  const [trail, setTrail] = useState<ItemRef[]>([]);
  const trailRef = useRef(trail);
  trailRef.current = trail;
  const lastProject = useRef(library.activeProjectId);
  useEffect(() => {
    if (lastProject.current !== library.activeProjectId) {
      lastProject.current = library.activeProjectId;
      setTrail([]);
    }
  }, [library.activeProjectId]);

  // The item last asked for and not yet answered: an answer waits for the disk, so a
  // second link followed before it arrives starts from there, not from the mirror.
  const selecting = useRef<ItemRef | null>(null);
  const select = useCallback(
    (target: ItemRef, failure: string) => {
      selecting.current = target;
      void ops
        .select({ kind: target.kind, id: target.id })
        .catch(logError(failure))
        .finally(() => {
          if (selecting.current === target) selecting.current = null;
        });
    },
    [ops],
  );
  const navigate = useCallback(
    (target: ItemRef) => {
      const current = selecting.current ?? mirror.current.active;
      setTrail((t) => pushTrail(t, current, target));
      select(target, 'Could not open that item');
    },
    [mirror, select],
  );
  const exists = useCallback((ref: ItemRef) => findItem(project, ref) !== undefined, [project]);
  const back = backIndex(trail, exists);
  const backTarget = back >= 0 ? trail[back] : null;
  const goBack = useCallback(() => {
    const t = trailRef.current;
    const i = backIndex(t, (ref) => findItem(activeProject(mirror.current), ref) !== undefined);
    if (i < 0) return;
    setTrail(t.slice(0, i));
    select(t[i], 'Could not go back');
  }, [mirror, select]);

  useBackShortcut(goBack);

  useEffect(() => {
    window.__vdlMain = {
      navigate,
      ops,
      trail: () => trailRef.current,
      library: () => mirror.current,
      popouts: () => [...(popoutRef.current?.entries.keys() ?? [])],
    };
  }, [navigate, ops, mirror]);

  // ---- Dialogs and notices ----
  const [dialogs, setDialogs] = useState<DialogName[]>([]);
  const open = (d: DialogName) => setDialogs((list) => (list.includes(d) ? list : [...list, d]));
  const close = (d: DialogName) => setDialogs((list) => list.filter((x) => x !== d));
  const { notice, say } = useNotice(3200);
  // What the load had to repair, once, in one line.
  useEffect(() => {
    if (notices.length > 0) say(notices.join(' '));
  }, []);

  // ---- The drawing editor and the pop-out windows ----
  const popoutRef = useRef<ReturnType<typeof usePopouts> | null>(null);
  const diagrams = useDiagramEditorHost({
    project,
    ops,
    navigate,
    onPopOut: (drawing) => void popoutRef.current?.open({ kind: 'diagram', id: drawing.id }),
  });
  const popouts = usePopouts({
    projectId: project?.id,
    nameOf: (item) =>
      item.kind === 'diagram'
        ? (project?.diagrams.find((d) => d.id === item.id)?.name ?? '')
        : (findItem(project, item)?.name ?? ''),
    exists: (item) => item.kind === 'diagram' || findItem(activeProject(mirror.current), item) !== undefined,
    drawingHere: diagrams.open?.id ?? null,
    onShowHere: () => {},
    onCameBack: (entry) => {
      if (entry.kind === 'diagram')
        void diagrams.openDiagram(entry.id).catch(logError('Could not open the diagram'));
      else select({ kind: entry.kind, id: entry.id }, 'Could not open that item');
    },
  });
  popoutRef.current = popouts;
  const openElsewhere = popouts.shown;

  // ---- The corner cards: updates and tips ----
  const corner = useAppCorner(
    diagrams.open
      ? 'diagram'
      : active && activeItem && !openElsewhere.has(`${active.kind}:${active.id}`)
        ? (active.kind as 'checklist' | 'doc')
        : 'none',
    popouts.closeAll,
  );

  // ---- Host events and saving ----
  const openPopout = popouts.open;
  const drawingOpen = diagrams.open !== null;
  useHostEvents(mirror, say, () => open('settings'), {
    openActive: useCallback(() => {
      const a = mirror.current.active;
      if (a && !drawingOpen) void openPopout(a).catch(logError('Could not open a new window'));
    }, [mirror, drawingOpen, openPopout]),
    closeAll: popouts.closeAll,
  });

  // ---- Files: linked folders, files dropped onto the window ----
  useLinkedFolderScans(project?.id, linkedFoldersOf(project));
  const fileDrag = useFileDrag();
  useWindowFileDrops(mirror, ops);
  // Items dragged onto a linked folder are written there as files.
  useEffect(() => {
    connectFolderExports(async (id, folder) => {
      const p = activeProject(mirror.current);
      return p ? diagramIntoFolder(p, id, folder) : null;
    });
  }, [mirror]);

  // ---- Sidebar width and the divider ----
  const storedWidth = usePref(sidebarWidthCell);
  const [dragWidth, setDragWidth] = useState<number | null>(null);
  const width = dragWidth ?? storedWidth;
  const startDrag = (e: React.MouseEvent) => {
    if (e.button !== 0) return;
    e.preventDefault();
    let latest = width;
    document.body.classList.add('vdl-resizing');
    setDragWidth(width);
    const move = (ev: MouseEvent) => {
      latest = clampSidebarWidth(ev.clientX);
      setDragWidth(latest);
    };
    const up = () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', up);
      document.body.classList.remove('vdl-resizing');
      sidebarWidthCell.set(latest);
      setDragWidth(null);
    };
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', up);
  };

  const context: LibraryContextValue = {
    ...projectLists(project),
    currentId: activeItem ? activeItem.id : null,
    navigate,
    fileDrag,
    attachFiles,
    openDiagram: (id, onSaved) => {
      // A drawing shown in a pop-out is focused there instead.
      const elsewhere = onSaved ? undefined : popouts.labelFor({ kind: 'diagram', id });
      if (elsewhere) void popouts.focus(elsewhere).catch(logError('Could not focus the window'));
      else void diagrams.openDiagram(id, onSaved).catch(logError('Could not open the diagram'));
    },
  };
  // Only the active item's own page may pop itself out.
  const pageContext: LibraryContextValue = {
    ...context,
    popOut: () => {
      if (active) void popouts.open(active).catch(logError('Could not open a new window'));
    },
  };

  const deletedCount = library.archive.length + (project?.archive.length ?? 0);

  return (
    <LibraryProvider value={context}>
      <div className="vdl-main" style={{ gridTemplateColumns: `${width}px 1fr` }}>
        <SkipLink />
        <Guard
          part="the sidebar"
          resetKey={library}
          fallback={
            <aside className="vdl-sidebar" aria-label="Sidebar">
              <p className="vdl-empty-text">The sidebar could not be shown.</p>
            </aside>
          }
        >
          <Sidebar
            library={library}
            project={project}
            ops={ops}
            width={width}
            deletedCount={deletedCount}
            openElsewhere={openElsewhere}
            onSelectProject={(id) => {
              setTrail([]);
              void ops.selectProject(id).catch(logError('Could not switch the project'));
            }}
            onOpenDialog={open}
            onNotice={say}
            onNewDiagram={() => void diagrams.newDiagram().catch(logError('Could not start a diagram'))}
            onOpenDiagram={(id) => context.openDiagram(id)}
            onOpenInWindow={(item) => void popouts.open(item).catch(logError('Could not open a new window'))}
            onImportDiagram={() => void diagrams.importDiagram().catch((e: Error) => say(e.message))}
          />
        </Guard>
        <div
          className="vdl-resizer"
          data-vdl="resizer"
          role="separator"
          aria-orientation="vertical"
          title="Drag to resize · double-click to reset"
          style={{ left: width - 5 }}
          data-dragging={dragWidth !== null ? 'true' : undefined}
          onMouseDown={startDrag}
          onDoubleClick={() => sidebarWidthCell.set(sidebarWidthLimits.initial)}
        />
        <main className="vdl-column">
          {backTarget && (
            <BackBar
              name={findItem(project, backTarget)?.name}
              onBack={goBack}
              onDismiss={() => setTrail([])}
            />
          )}
          <div className="vdl-page-area">
            {project && activeItem && active && openElsewhere.has(`${active.kind}:${active.id}`) ? (
              <div className="vdl-empty-page">
                <h2>Open in another window</h2>
                <p>“{activeItem.name}” is open in its own window.</p>
                <div className="vdl-actions">
                  <button
                    type="button"
                    className="vdl-button"
                    onClick={() => {
                      const label = popouts.labelFor(active);
                      if (label) void popouts.focus(label).catch(logError('Could not focus the window'));
                    }}
                  >
                    Focus
                  </button>
                  <button
                    type="button"
                    className="vdl-button"
                    onClick={() => {
                      const label = popouts.labelFor(active);
                      if (label) void popouts.bringBack(label).catch(logError('Could not bring it back'));
                    }}
                  >
                    Bring back
                  </button>
                </div>
              </div>
            ) : project && activeItem && active ? (
              <LibraryProvider value={pageContext}>
                <Guard
                  key={`${active.kind}:${active.id}`}
                  part="the page"
                  resetKey={activeItem}
                  fallback={
                    <div className="vdl-empty-page" role="alert">
                      <h2>This page could not be shown</h2>
                      <p>Something in “{String(activeItem.name)}” is not in a shape this version can draw.</p>
                    </div>
                  }
                >
                  <ItemPage
                    project={project}
                    kind={active.kind as 'checklist' | 'doc'}
                    item={activeItem}
                    ops={ops}
                  />
                </Guard>
              </LibraryProvider>
            ) : (
              <div className="vdl-empty-page">
                <h2>Nothing selected</h2>
                <p>Pick a checklist or doc on the left, or create a new one.</p>
              </div>
            )}
          </div>
        </main>
      </div>
      {diagrams.view}
      <QuickSwitcher
        onOpen={(r) =>
          void openResult(r, {
            current: () => mirror.current,
            ops,
            navigate,
            openDiagram: (id) => context.openDiagram(id),
          }).catch(logError('Could not open that result'))
        }
      />
      <Notice text={notice} />
      {dialogs.map((d) =>
        d === 'settings' ? (
          <SettingsPanel key={d} onClose={() => close('settings')} />
        ) : d === 'deleted' ? (
          <RecentlyDeleted key={d} library={library} ops={ops} onClose={() => close('deleted')} />
        ) : (
          <About key={d} updates={corner.updates} onClose={() => close('about')} />
        ),
      )}
      <Cards {...corner.cards} />
      <ViewerHost />
      <SaveProblem />
    </LibraryProvider>
  );
}
