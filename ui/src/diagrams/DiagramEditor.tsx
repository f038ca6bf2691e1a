// The drawing editor view: the bar (name, table tool, notice, "More", Save, close)
// over the drawing component's canvas. It loads and saves the drawing's files, keeps
// the dirty state by fingerprint, asks before closing with unsaved changes, and makes
// files from the drawing. This module holds the drawing component and is loaded only
// when a drawing is first opened.
import {
  CaptureUpdateAction,
  convertToExcalidrawElements,
  Excalidraw,
  MainMenu,
  viewportCoordsToSceneCoords,
} from '@excalidraw/excalidraw';
import '@excalidraw/excalidraw/index.css';
import type { ExcalidrawElement } from '@excalidraw/excalidraw/element/types';
import type { AppState, ExcalidrawImperativeAPI, LibraryItems } from '@excalidraw/excalidraw/types';
import { useCallback, useEffect, useRef, useState } from 'react';
import { DialogFrame } from '../app/Dialog';
import { askThreeWay, reportError } from '../host/conventions';
import { dialog } from '../host/dialog';
import { diagramsHost } from '../host/diagrams';
import { fs } from '../host/fs';
import { settingsCell } from '../library/prefs';
import {
  contentForSave,
  fileForAddToFiles,
  readShapeLibrary,
  saveDrawing,
  saveFormats,
  writeShapeLibrary,
  type FileFormat,
  type MadeFile,
  type SaveFormat,
  type StoredScene,
  loadScene,
} from './files';
import {
  firstFreeName,
  fingerprint,
  isTakenName,
  live,
  shapeToEnter,
  saveDialogTitle,
  savedToComputerNotice,
  tableCells,
  tableCount,
  tableLimits,
  tableNote,
  tabTarget,
  sharpEditBox,
} from './rules';
import { TextSizes, currentTextSize } from './TextSizes';
import './editor.css';

// The component's fonts are served from the interface's own root, never from the web.
(window as unknown as { EXCALIDRAW_ASSET_PATH: string }).EXCALIDRAW_ASSET_PATH = `${location.origin}/`;

export interface DiagramUseAction {
  where: string;
  open: () => void;
}

export interface DiagramEditorProps {
  id: string;
  initialScene?: StoredScene;
  name: string;
  onNameChange: (name: string) => void;
  takenNames: readonly string[];
  listed: boolean;
  onListedChange: (listed: boolean) => void;
  uses: readonly DiagramUseAction[];
  onSaved: (target: string) => void;
  onSavedAsNew: (id: string) => void;
  onAddFile: (file: MadeFile) => Promise<boolean>;
  layout: 'modal' | 'window';
  onPopOut?: () => void;
  onPopIn?: () => void;
  popInWait?: string;
  onDirtyChange?: (dirty: boolean) => void;
  onClose: () => void;
}

declare global {
  interface Window {
    /** The open drawing's component, for end-to-end runs. */
    __vdlDiagram?: { id: string; api: ExcalidrawImperativeAPI };
  }
}

type Loaded = { status: 'loading' } | { status: 'ready'; scene: StoredScene | null; fromFile: boolean };

const noticeTime = 3500;

function startsLight(): boolean {
  const theme = settingsCell.get().diagramTheme;
  if (theme === 'light') return true;
  if (theme === 'dark') return false;
  return !window.matchMedia?.('(prefers-color-scheme: dark)').matches;
}

export default function DiagramEditor(props: DiagramEditorProps) {
  const { id, initialScene, layout } = props;
  const latest = useRef(props);
  latest.current = props;

  const [loaded, setLoaded] = useState<Loaded>(
    initialScene ? { status: 'ready', scene: initialScene, fromFile: false } : { status: 'loading' },
  );
  const [library, setLibrary] = useState<LibraryItems | null>(null);
  const [api, setApi] = useState<ExcalidrawImperativeAPI | null>(null);
  const apiRef = useRef<ExcalidrawImperativeAPI | null>(null);
  apiRef.current = api;
  const [dirty, setDirty] = useState(initialScene !== undefined);
  const [saving, setSaving] = useState(false);
  const baseline = useRef<number | null>(null);
  const [menu, setMenu] = useState<'none' | 'more' | 'add'>('none');
  const [adding, setAdding] = useState(false);
  const [table, setTable] = useState<{ rows: string; columns: string } | null>(null);
  const [selectedCount, setSelectedCount] = useState(0);
  const [addSelected, setAddSelected] = useState(false);
  const [light, setLight] = useState(startsLight);
  const [notice, setNotice] = useState<string | null>(null);
  const noticeTimer = useRef<number>();
  const [textSize, setTextSize] = useState<number | null>(20);
  const [chooseName, setChooseName] = useState<{ closeAfter: boolean } | null>(null);

  const loading = loaded.status === 'loading';

  const say = useCallback((text: string) => {
    setNotice(text);
    window.clearTimeout(noticeTimer.current);
    noticeTimer.current = window.setTimeout(() => setNotice(null), noticeTime);
  }, []);
  useEffect(() => () => window.clearTimeout(noticeTimer.current), []);

  useEffect(() => {
    if (!api) return;
    window.__vdlDiagram = { id, api };
    return () => {
      if (window.__vdlDiagram?.api === api) delete window.__vdlDiagram;
    };
  }, [api, id]);

  // ---- Opening ----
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

  const setDirtyFlag = useCallback((value: boolean) => {
    setDirty((was) => {
      if (was !== value) latest.current.onDirtyChange?.(value);
      return value;
    });
  }, []);

  const onChange = useCallback(
    (elements: readonly ExcalidrawElement[], appState: AppState) => {
      const fp = fingerprint(elements);
      if (baseline.current === null && !initialScene) baseline.current = fp;
      setDirtyFlag(baseline.current === null || fp !== baseline.current);
      const selected = live(elements).filter((e) => appState.selectedElementIds[e.id]).length;
      setSelectedCount(selected);
      setTextSize(currentTextSize(elements, appState));
    },
    [initialScene, setDirtyFlag],
  );

  // ---- Saving ----
  const savingRef = useRef(false);
  const save = useCallback(
    async (options: { copy?: boolean; closeAfter?: boolean } = {}): Promise<boolean> => {
      const editor = apiRef.current;
      if (!editor || savingRef.current) return false;
      const p = latest.current;
      if (!options.copy && isTakenName(p.name, p.takenNames)) {
        setChooseName({ closeAfter: options.closeAfter ?? false });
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
          latest.current.onSavedAsNew(target);
        } else {
          baseline.current = fingerprint(elements);
          setDirtyFlag(fingerprint(editor.getSceneElements()) !== baseline.current);
          latest.current.onSaved(preview);
          say('Saved');
        }
        if (options.closeAfter) latest.current.onClose();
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
    [id, say, setDirtyFlag],
  );

  const saveCopyOffered = loaded.status === 'ready' && loaded.fromFile;

  // ---- Closing ----
  const close = useCallback(async () => {
    if (savingRef.current) return;
    if (!dirtyRef.current) return latest.current.onClose();
    const answer = await askThreeWay("Your changes to this diagram haven't been saved.", {
      title: 'Save before closing?',
      yesLabel: 'Save',
      noLabel: 'Discard',
      cancelLabel: 'Keep editing',
    });
    if (answer === 'yes') await save({ closeAfter: true });
    else if (answer === 'no') latest.current.onClose();
  }, [save]);
  const dirtyRef = useRef(dirty);
  dirtyRef.current = dirty;

  // ---- Keyboard, ahead of the drawing component ----
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const mod = e.ctrlKey || e.metaKey;
      if (e.key === 'Escape') {
        setMenu('none');
        setTable(null);
        return;
      }
      if (mod && !e.altKey && e.key.toLowerCase() === 'o') {
        e.preventDefault();
        e.stopPropagation();
        return;
      }
      if (mod && !e.altKey && e.key.toLowerCase() === 's') {
        e.preventDefault();
        e.stopPropagation();
        if (e.shiftKey) {
          if (saveCopyOfferedRef.current && !savingRef.current) void save({ copy: true });
        } else if (dirtyRef.current) {
          void save();
        }
        return;
      }
      if (e.key === 'Tab' && !mod && !e.altKey && !e.isComposing) moveBetweenTexts(e);
    };
    const moveBetweenTexts = (e: KeyboardEvent) => {
      const editor = apiRef.current;
      const editing = editor?.getAppState().editingTextElement;
      if (!editor || !editing) return;
      const target = tabTarget(editor.getSceneElementsIncludingDeleted(), editing.id, e.shiftKey);
      if (!target) return;
      e.preventDefault();
      e.stopPropagation();
      // Leaving the edit box commits its text; then the target is selected and its
      // text edited as Enter would.
      const box = document.querySelector<HTMLTextAreaElement>('.excalidraw textarea');
      if (box) box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
      else (document.activeElement as HTMLElement | null)?.blur();
      const groups = target.groupIds ?? [];
      const inner = groups[0];
      editor.updateScene({
        appState: {
          selectedElementIds: { [target.id]: true },
          selectedGroupIds: {},
          editingGroupId: inner ?? null,
        },
        captureUpdate: CaptureUpdateAction.NEVER,
      });
      window.setTimeout(() => {
        document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
      }, 0);
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [save]);
  const saveCopyOfferedRef = useRef(saveCopyOffered);
  saveCopyOfferedRef.current = saveCopyOffered;

  // ---- Sharp text while zoomed: the edit box at its zoomed size instead of scaled ----
  const panelRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const root = panelRef.current;
    if (!root) return;
    const px = (v: string) => parseFloat(v) || 0;
    const sharpen = (box: HTMLElement) => {
      const s = box.style;
      const next = sharpEditBox({
        left: px(s.left),
        top: px(s.top),
        width: px(s.width),
        height: px(s.height),
        fontSize: px(s.fontSize),
        maxHeight: s.maxHeight ? px(s.maxHeight) : null,
        transform: s.transform,
      });
      if (!next) return;
      Object.assign(s, {
        left: `${next.left}px`,
        top: `${next.top}px`,
        width: `${next.width}px`,
        height: `${next.height}px`,
        fontSize: `${next.fontSize}px`,
        transform: next.transform,
      });
      if (next.maxHeight !== null) s.maxHeight = `${next.maxHeight}px`;
    };
    // The component rewrites the box's style as it goes; each rewrite is sharpened again
    // (the sharpened style has no scale, so this settles at once).
    const observer = new MutationObserver(() => {
      const box = root.querySelector<HTMLElement>('textarea.excalidraw-wysiwyg');
      if (box) sharpen(box);
    });
    observer.observe(root, { subtree: true, childList: true, attributes: true, attributeFilter: ['style'] });
    return () => observer.disconnect();
  }, []);

  // ---- Double-click into groups: the shape under the pointer alone, inside its group ----
  const onDoubleClickCapture = (e: React.MouseEvent) => {
    const editor = apiRef.current;
    if (!editor || e.ctrlKey || e.metaKey || e.altKey) return;
    if (!(e.target instanceof HTMLCanvasElement)) return;
    const appState = editor.getAppState();
    if (appState.viewModeEnabled || appState.activeTool.type !== 'selection') return;
    const { x, y } = viewportCoordsToSceneCoords({ clientX: e.clientX, clientY: e.clientY }, appState);
    const shape = shapeToEnter(editor.getSceneElements(), x, y);
    if (!shape) return;
    e.preventDefault();
    e.stopPropagation();
    editor.updateScene({
      appState: {
        selectedElementIds: { [shape.id]: true },
        selectedGroupIds: {},
        editingGroupId: shape.groupIds?.[0] ?? null,
      },
      captureUpdate: CaptureUpdateAction.NEVER,
    });
  };

  // ---- Table tool ----
  const drawTable = () => {
    const editor = apiRef.current;
    if (!editor || !table) return;
    const rows = tableCount(table.rows, tableLimits.rows);
    const columns = tableCount(table.columns, tableLimits.columns);
    if (!tableNote(rows, columns).drawable) return;
    const cells = convertToExcalidrawElements(
      tableCells(rows, columns, editor.getSceneElements()) as Parameters<
        typeof convertToExcalidrawElements
      >[0],
    );
    editor.updateScene({
      elements: [...editor.getSceneElementsIncludingDeleted(), ...cells],
      captureUpdate: CaptureUpdateAction.IMMEDIATELY,
    });
    editor.scrollToContent(cells, { fitToContent: true });
    setTable(null);
  };

  // ---- "Add to Files" ----
  const addToFiles = async (format: FileFormat) => {
    const editor = apiRef.current;
    if (!editor) return;
    setMenu('none');
    setAdding(true);
    try {
      const file = await fileForAddToFiles(
        editor.getSceneElements(),
        editor.getAppState(),
        editor.getFiles(),
        latest.current.name,
        format,
        addSelected && selectedCount > 0,
      );
      if (!file) {
        say("There's nothing on the canvas to add yet.");
        return;
      }
      if (await latest.current.onAddFile(file)) say(`Added ${file.name} to Files`);
    } catch (e) {
      console.error('Could not add the diagram to Files', e);
      await reportError("Couldn't add that to Files", e);
    } finally {
      setAdding(false);
    }
  };

  // ---- "Save to your computer" ----
  const saveToComputer = async (format: SaveFormat) => {
    const editor = apiRef.current;
    if (!editor) return;
    const entry = saveFormats.find((f) => f.format === format)!;
    try {
      const suggested = await diagramsHost.safeFileName(latest.current.name, 'Diagram', format);
      const path = await dialog.save({
        title: saveDialogTitle(entry.kind),
        defaultPath: suggested,
        filters: [{ name: entry.kind, extensions: [format] }],
      });
      if (!path) return;
      const { data, leftOut } = await contentForSave(
        editor.getSceneElements(),
        editor.getAppState(),
        editor.getFiles(),
        latest.current.name,
        format,
      );
      if (typeof data === 'string') await fs.writeText(path, data);
      else await fs.writeBytes(path, data);
      say(savedToComputerNotice(leftOut));
    } catch (e) {
      console.error('Could not save the diagram file', e);
      await reportError("Couldn't save that file", e);
    }
  };

  // ---- "In sidebar" ----
  const toggleListed = async () => {
    const p = latest.current;
    if (p.listed && p.uses.length === 0) {
      await dialog.message(
        'The sidebar is the only place you can open it from. Place it on a page first, then you can take it out of the sidebar.',
        { title: "This diagram isn't on a checklist or doc yet", kind: 'info' },
      );
      return;
    }
    p.onListedChange(!p.listed);
  };

  const closeTitle = dirty ? 'Close (asks about unsaved changes)' : 'Close';
  const scene = loaded.status === 'ready' ? loaded.scene : null;

  const panel = (
    <div
      ref={panelRef}
      className={`vdl-diagram vdl-diagram-${layout}`}
      data-vdl="diagram-editor"
      data-diagram-id={id}
    >
      <div className="vdl-diagram-bar">
        <span className="vdl-diagram-title">Diagram</span>
        <input
          className="vdl-diagram-name"
          value={props.name}
          placeholder="Name this diagram"
          aria-label="Diagram name"
          onChange={(e) => props.onNameChange(e.target.value)}
        />
        <div className="vdl-diagram-anchor">
          <button
            type="button"
            className="vdl-button"
            title="Add a table"
            disabled={loading}
            onClick={() =>
              setTable((t) =>
                t
                  ? null
                  : { rows: String(tableLimits.rows.initial), columns: String(tableLimits.columns.initial) },
              )
            }
          >
            + Table
          </button>
          {table && (
            <TableMenu
              value={table}
              onChange={setTable}
              onDraw={drawTable}
              onDismiss={() => setTable(null)}
            />
          )}
        </div>
        <span className="vdl-diagram-notice" role="status">
          {notice}
        </span>
        <div className="vdl-diagram-anchor">
          <button
            type="button"
            className="vdl-icon-button vdl-diagram-more"
            title="More"
            aria-label="More"
            disabled={loading}
            onClick={() => setMenu((m) => (m === 'none' ? 'more' : 'none'))}
          >
            {adding ? 'Adding…' : '⋯'}
          </button>
          {menu !== 'none' && (
            <MoreMenu
              page={menu}
              onPage={setMenu}
              onDismiss={() => setMenu('none')}
              saveCopy={saveCopyOffered ? () => (setMenu('none'), void save({ copy: true })) : undefined}
              saving={saving}
              light={light}
              onLight={() => setLight((l) => !l)}
              listed={props.listed}
              onListed={() => void toggleListed()}
              uses={props.uses}
              layout={layout}
              onClose={props.onClose}
              selectedCount={selectedCount}
              addSelected={addSelected && selectedCount > 0}
              onAddSelected={setAddSelected}
              onAdd={(f) => void addToFiles(f)}
            />
          )}
        </div>
        {layout === 'modal' && props.onPopOut && (
          <button
            type="button"
            className="vdl-button"
            disabled={dirty || saving}
            title={dirty ? 'Save first, then open it in its own window' : 'Open in a new window'}
            aria-label="Open in a new window"
            onClick={props.onPopOut}
          >
            ⧉
          </button>
        )}
        {layout === 'window' && props.onPopIn && (
          <button
            type="button"
            className="vdl-button"
            disabled={dirty || saving || props.popInWait !== undefined}
            title={
              dirty
                ? 'Save first, then take it back to the main window'
                : (props.popInWait ?? 'Back to the main window')
            }
            aria-label="Back to the main window"
            onClick={props.onPopIn}
          >
            ⇲
          </button>
        )}
        <button
          type="button"
          className="vdl-button vdl-primary"
          data-vdl="diagram-save"
          disabled={!dirty || loading || saving}
          title={dirty ? 'Save the drawing' : 'Everything is saved'}
          onClick={() => void save()}
        >
          {saving ? 'Saving…' : 'Save'}
        </button>
        <button
          type="button"
          className="vdl-icon-button vdl-diagram-close"
          aria-label="Close"
          title={closeTitle}
          disabled={saving}
          onClick={() => void close()}
        >
          ×
        </button>
      </div>
      <div className="vdl-diagram-canvas" onDoubleClickCapture={onDoubleClickCapture}>
        {loading || library === null ? (
          <div className="vdl-diagram-opening">Opening…</div>
        ) : (
          <Excalidraw
            excalidrawAPI={setApi}
            autoFocus
            handleKeyboardGlobally
            initialData={{
              elements: scene?.elements ?? [],
              files: scene?.files ?? {},
              appState: { ...(scene?.appState ?? {}), objectsSnapModeEnabled: true },
              libraryItems: library,
            }}
            theme={light ? 'light' : 'dark'}
            onChange={onChange}
            onLibraryChange={(items) => writeShapeLibrary(items)}
            UIOptions={{ canvasActions: { loadScene: false, saveToActiveFile: false, export: false } }}
          >
            <MainMenu>
              <MainMenu.Group title="Save to your computer">
                {saveFormats.map((f) => (
                  <MainMenu.Item key={f.format} title={f.hint} onSelect={() => void saveToComputer(f.format)}>
                    {f.entry}
                  </MainMenu.Item>
                ))}
              </MainMenu.Group>
              <MainMenu.DefaultItems.SaveAsImage />
              <MainMenu.DefaultItems.SearchMenu />
              <MainMenu.DefaultItems.Help />
              <MainMenu.Separator />
              <MainMenu.DefaultItems.ChangeCanvasBackground />
            </MainMenu>
          </Excalidraw>
        )}
        {api && <TextSizes api={api} size={textSize} />}
      </div>
      {chooseName && (
        <ChooseName
          name={props.name}
          taken={props.takenNames}
          onCancel={() => setChooseName(null)}
          onChoose={(name) => {
            const closeAfter = chooseName.closeAfter;
            setChooseName(null);
            latest.current.onNameChange(name);
            // The new name reaches the props on the next render; save after it.
            window.setTimeout(() => void save({ closeAfter }), 0);
          }}
        />
      )}
    </div>
  );

  if (layout === 'window') return panel;
  return (
    <div className="vdl-diagram-backdrop" role="dialog" aria-modal="true" aria-label="Diagram">
      {panel}
    </div>
  );
}

// ---- The table menu ----

function TableMenu({
  value,
  onChange,
  onDraw,
  onDismiss,
}: {
  value: { rows: string; columns: string };
  onChange: (v: { rows: string; columns: string }) => void;
  onDraw: () => void;
  onDismiss: () => void;
}) {
  const rows = tableCount(value.rows, tableLimits.rows);
  const columns = tableCount(value.columns, tableLimits.columns);
  const note = tableNote(rows, columns);
  const ref = useOutsideClick<HTMLDivElement>(onDismiss);
  const onKey = (e: React.KeyboardEvent) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      if (note.drawable) onDraw();
    }
  };
  return (
    <div ref={ref} className="vdl-diagram-menu vdl-diagram-table" data-vdl="table-menu">
      <label>
        Rows
        <input
          type="number"
          autoFocus
          min={tableLimits.rows.min}
          max={tableLimits.rows.max}
          value={value.rows}
          onChange={(e) => onChange({ ...value, rows: e.target.value })}
          onBlur={() => onChange({ ...value, rows: String(rows) })}
          onKeyDown={onKey}
        />
      </label>
      <label>
        Columns
        <input
          type="number"
          min={tableLimits.columns.min}
          max={tableLimits.columns.max}
          value={value.columns}
          onChange={(e) => onChange({ ...value, columns: e.target.value })}
          onBlur={() => onChange({ ...value, columns: String(columns) })}
          onKeyDown={onKey}
        />
      </label>
      <p className="vdl-muted">{note.text}</p>
      <button type="button" className="vdl-button vdl-primary" disabled={!note.drawable} onClick={onDraw}>
        Draw it
      </button>
    </div>
  );
}

function useOutsideClick<T extends HTMLElement>(onOutside: () => void) {
  const ref = useRef<T>(null);
  const latest = useRef(onOutside);
  latest.current = onOutside;
  useEffect(() => {
    const onDown = (e: MouseEvent) => {
      const node = ref.current;
      const opener = node?.parentElement;
      if (node && opener && !opener.contains(e.target as Node)) latest.current();
    };
    window.addEventListener('mousedown', onDown, true);
    return () => window.removeEventListener('mousedown', onDown, true);
  }, []);
  return ref;
}

// ---- The "More" menu and its "Add to Files" panel ----

function MoreMenu(props: {
  page: 'more' | 'add';
  onPage: (p: 'none' | 'more' | 'add') => void;
  onDismiss: () => void;
  saveCopy?: () => void;
  saving: boolean;
  light: boolean;
  onLight: () => void;
  listed: boolean;
  onListed: () => void;
  uses: readonly DiagramUseAction[];
  layout: 'modal' | 'window';
  onClose: () => void;
  selectedCount: number;
  addSelected: boolean;
  onAddSelected: (v: boolean) => void;
  onAdd: (f: FileFormat) => void;
}) {
  const ref = useOutsideClick<HTMLDivElement>(props.onDismiss);
  const apple = /Mac/.test(navigator.platform);
  if (props.page === 'add') {
    const entries: [FileFormat, string, string][] = [
      ['pdf', 'PDF', 'to print or send'],
      ['png', 'PNG', 'a picture, for anywhere'],
      ['svg', 'SVG', 'sharp at any size'],
    ];
    return (
      <div ref={ref} className="vdl-diagram-menu" role="menu" data-vdl="add-to-files">
        <div className="vdl-diagram-menu-head">
          <button
            type="button"
            className="vdl-icon-button"
            aria-label="Back"
            onClick={() => props.onPage('more')}
          >
            ‹
          </button>
          <strong>Add to Files</strong>
        </div>
        <fieldset className="vdl-diagram-scope">
          <legend>What to add</legend>
          <label>
            <input
              type="radio"
              name="vdl-add-scope"
              checked={props.addSelected}
              disabled={props.selectedCount === 0}
              onChange={() => props.onAddSelected(true)}
            />
            Selected ({props.selectedCount})
          </label>
          <label>
            <input
              type="radio"
              name="vdl-add-scope"
              checked={!props.addSelected}
              onChange={() => props.onAddSelected(false)}
            />
            Whole drawing
          </label>
        </fieldset>
        {props.selectedCount === 0 && (
          <p className="vdl-muted">Select shapes on the canvas first to add just those.</p>
        )}
        {entries.map(([format, label, hint]) => (
          <button
            key={format}
            type="button"
            role="menuitem"
            className="vdl-menu-entry"
            onClick={() => props.onAdd(format)}
          >
            <span>{label}</span>
            <span className="vdl-muted">{hint}</span>
          </button>
        ))}
      </div>
    );
  }
  return (
    <div ref={ref} className="vdl-diagram-menu" role="menu" data-vdl="more-menu">
      <button
        type="button"
        role="menuitem"
        className="vdl-menu-entry"
        onClick={() => {
          props.onAddSelected(props.selectedCount > 0);
          props.onPage('add');
        }}
      >
        <span>Add to Files…</span>
        <span className="vdl-muted">PDF, PNG or SVG</span>
      </button>
      {props.saveCopy && (
        <button
          type="button"
          role="menuitem"
          className="vdl-menu-entry"
          disabled={props.saving}
          onClick={props.saveCopy}
        >
          <span>Save copy</span>
          <span className="vdl-muted">{apple ? '⇧⌘S' : 'Ctrl+Shift+S'}</span>
        </button>
      )}
      <hr />
      <button
        type="button"
        role="menuitemcheckbox"
        aria-checked={props.light}
        className="vdl-menu-entry"
        onClick={props.onLight}
      >
        <span>{props.light ? '✓ ' : ''}Light canvas</span>
      </button>
      <button
        type="button"
        role="menuitemcheckbox"
        aria-checked={props.listed}
        className="vdl-menu-entry"
        onClick={props.onListed}
      >
        <span>{props.listed ? '✓ ' : ''}In sidebar</span>
      </button>
      <hr />
      {props.uses.length === 0 ? (
        <p className="vdl-muted">Not on any checklist or doc yet</p>
      ) : (
        <>
          <p className="vdl-diagram-menu-label">Shown on</p>
          {props.uses.map((u, i) => (
            <button
              key={i}
              type="button"
              role="menuitem"
              className="vdl-menu-entry"
              title={`Go to ${u.where}`}
              onClick={() => {
                props.onDismiss();
                u.open();
              }}
            >
              <span>{u.where}</span>
            </button>
          ))}
        </>
      )}
    </div>
  );
}

// ---- Choose another name ----

function ChooseName(props: {
  name: string;
  taken: readonly string[];
  onCancel: () => void;
  onChoose: (name: string) => void;
}) {
  const [text, setText] = useState(() => firstFreeName(props.name, props.taken));
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);
  const taken = isTakenName(text, props.taken);
  const ok = text.trim() !== '' && !taken;
  return (
    <DialogFrame label="Choose another name" onClose={props.onCancel}>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          if (ok) props.onChoose(text.trim());
        }}
      >
        <div className="vdl-dialog-head">
          <h2>There's already a diagram called “{props.name.trim()}”</h2>
          <p className="vdl-muted">Save this one under a name of its own.</p>
        </div>
        <div className="vdl-diagram-rename">
          <label>
            New name
            <input ref={input} aria-label="New name" value={text} onChange={(e) => setText(e.target.value)} />
          </label>
          {taken && <p className="vdl-diagram-taken">That name is taken too.</p>}
        </div>
        <div className="vdl-dialog-foot">
          <button type="button" className="vdl-button" onClick={props.onCancel}>
            Cancel
          </button>
          <button type="submit" className="vdl-button vdl-primary" disabled={!ok}>
            Save
          </button>
        </div>
      </form>
    </DialogFrame>
  );
}
