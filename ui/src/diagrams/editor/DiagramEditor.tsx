// The drawing editor view: the bar (name, table tool, notice, "More", Save, close)
// over the drawing component's canvas. The document (load, save, dirty, close) is
// useDiagramDocument's, the keys are keys.ts's, the changes to the component's own
// behaviour canvas.ts's, and the menus have a file each. This module holds the
// drawing component and is loaded only when a drawing is first opened.
import { Excalidraw, MainMenu } from '@excalidraw/excalidraw';
import '@excalidraw/excalidraw/index.css';
import type { ExcalidrawElement } from '@excalidraw/excalidraw/element/types';
import type { AppState, ExcalidrawImperativeAPI } from '@excalidraw/excalidraw/types';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useNotice } from '../../kit/Notice';
import { settingsCell } from '../../library/prefs';
import { saveFormats, writeShapeLibrary, type MadeFile, type StoredScene } from '../files';
import { live, tableCount, tableLimits } from '../rules';
import { TextSizes, currentTextSize } from '../TextSizes';
import '../editor.css';
import { addToFiles, saveToComputer, toggleListed } from './actions';
import { drawTable, enterGroupOnDoubleClick, moveBetweenTexts, useSharpEditBox } from './canvas';
import { ChooseName } from './ChooseName';
import { onEditorKey } from './keys';
import { MoreMenu } from './MoreMenu';
import { TableMenu, type TableSize } from './TableMenu';
import { useDiagramDocument, type DocumentOwner } from './useDiagramDocument';

// The component's fonts are served from the interface's own root, never from the web.
(window as unknown as { EXCALIDRAW_ASSET_PATH: string }).EXCALIDRAW_ASSET_PATH = `${location.origin}/`;

export interface DiagramUseAction {
  where: string;
  open: () => void;
}

export interface DiagramEditorProps {
  id: string;
  initialScene?: StoredScene;
  /** The saved name. */
  name: string;
  /** The name the bar holds is taken: called when a save succeeds under a new name. */
  onNameChange: (name: string) => void;
  takenNames: readonly string[];
  listed: boolean;
  onListedChange: (listed: boolean) => void;
  uses: readonly DiagramUseAction[];
  /** After each save, with the preview path and the name it was saved under. */
  onSaved: (target: string, name: string) => void;
  /** After "Save copy", with the copy's id and the name the bar showed. */
  onSavedAsNew: (id: string, name: string) => void;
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

const noticeTime = 3500;

function startsLight(): boolean {
  const theme = settingsCell.get().diagramTheme;
  if (theme === 'light') return true;
  if (theme === 'dark') return false;
  return !window.matchMedia?.('(prefers-color-scheme: dark)').matches;
}

export default function DiagramEditor(props: DiagramEditorProps) {
  const { id, initialScene, layout } = props;
  // The name field edits a draft: the drawing takes it only when saved, so a name
  // given up in the clash question or discarded at closing never reaches the list.
  const [draft, setDraft] = useState(props.name);
  const draftRef = useRef(draft);
  draftRef.current = draft;
  // A rename made elsewhere shows here while the draft is untouched.
  const savedName = useRef(props.name);
  useEffect(() => {
    if (draftRef.current === savedName.current) setDraft(props.name);
    savedName.current = props.name;
  }, [props.name]);
  const renamed = draft !== props.name;

  const latestProps = useRef(props);
  latestProps.current = props;
  type Owner = Omit<DiagramEditorProps, 'onSaved' | 'onSavedAsNew'> & DocumentOwner;
  const latest = useRef<Owner>(null as unknown as Owner);
  latest.current = {
    ...props,
    name: draft,
    renamed,
    onSaved: (target) => {
      const p = latestProps.current;
      const name = draftRef.current;
      if (name !== p.name) p.onNameChange(name);
      p.onSaved(target, name);
    },
    onSavedAsNew: (copy) => latestProps.current.onSavedAsNew(copy, draftRef.current),
    onDirtyChange: undefined,
  };

  const [api, setApi] = useState<ExcalidrawImperativeAPI | null>(null);
  const apiRef = useRef<ExcalidrawImperativeAPI | null>(null);
  apiRef.current = api;
  const [menu, setMenu] = useState<'none' | 'more' | 'add'>('none');
  const [adding, setAdding] = useState(false);
  const [table, setTable] = useState<TableSize | null>(null);
  const [selectedCount, setSelectedCount] = useState(0);
  const [addSelected, setAddSelected] = useState(false);
  const [light, setLight] = useState(startsLight);
  const [textSize, setTextSize] = useState<number | null>(20);
  const [chooseName, setChooseName] = useState<{ closeAfter: boolean } | null>(null);

  // The bar's notice line stays in its place (a span) even while empty.
  const { notice, say } = useNotice(noticeTime);

  const doc = useDiagramDocument({
    id,
    initialScene,
    owner: latest,
    api: apiRef,
    say,
    onNameTaken: (closeAfter) => setChooseName({ closeAfter }),
  });
  const { loading, saving, save } = doc;
  const dirty = doc.dirty || renamed;

  // The owner hears of unsaved work, name included, each time that changes.
  const reported = useRef(dirty);
  useEffect(() => {
    if (reported.current === dirty) return;
    reported.current = dirty;
    latestProps.current.onDirtyChange?.(dirty);
  }, [dirty]);

  // An imported drawing opens scrolled and zoomed to fit its content, wherever its
  // coordinates put it (never hidden under the toolbar).
  useEffect(() => {
    if (!api || !initialScene) return;
    const frame = window.requestAnimationFrame(() => {
      const elements = api.getSceneElements();
      if (elements.length > 0) api.scrollToContent(elements, { fitToContent: true });
    });
    return () => window.cancelAnimationFrame(frame);
  }, [api, initialScene]);

  useEffect(() => {
    if (!api) return;
    window.__vdlDiagram = { id, api };
    return () => {
      if (window.__vdlDiagram?.api === api) delete window.__vdlDiagram;
    };
  }, [api, id]);

  const { track } = doc;
  const onChange = useCallback(
    (elements: readonly ExcalidrawElement[], appState: AppState) => {
      track(elements);
      setSelectedCount(live(elements).filter((e) => appState.selectedElementIds[e.id]).length);
      setTextSize(currentTextSize(elements, appState));
    },
    [track],
  );

  // Keys are read ahead of the drawing component.
  const { saveByKey } = doc;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) =>
      onEditorKey(e, {
        dismiss: () => {
          setMenu('none');
          setTable(null);
        },
        save: saveByKey,
        moveBetweenTexts: (backwards) => moveBetweenTexts(apiRef.current, backwards),
      });
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [saveByKey]);

  const panelRef = useRef<HTMLDivElement>(null);
  useSharpEditBox(panelRef);

  const onDrawTable = () => {
    const editor = apiRef.current;
    if (!editor || !table) return;
    const rows = tableCount(table.rows, tableLimits.rows);
    const columns = tableCount(table.columns, tableLimits.columns);
    if (drawTable(editor, rows, columns)) setTable(null);
  };

  const onAddToFiles = async (format: Parameters<typeof addToFiles>[2]) => {
    const editor = apiRef.current;
    if (!editor) return;
    setMenu('none');
    setAdding(true);
    try {
      const p = latest.current;
      await addToFiles(editor, p.name, format, addSelected && selectedCount > 0, p.onAddFile, say);
    } finally {
      setAdding(false);
    }
  };

  const onSaveToComputer = (format: Parameters<typeof saveToComputer>[2]) => {
    const editor = apiRef.current;
    if (editor) void saveToComputer(editor, latest.current.name, format, say);
  };

  const closeTitle = dirty ? 'Close (asks about unsaved changes)' : 'Close';
  const scene = doc.scene;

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
          value={draft}
          placeholder="Name this diagram"
          aria-label="Diagram name"
          onChange={(e) => setDraft(e.target.value)}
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
              onDraw={onDrawTable}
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
              saveCopy={doc.saveCopyOffered ? () => (setMenu('none'), void save({ copy: true })) : undefined}
              saving={saving}
              light={light}
              onLight={() => setLight((l) => !l)}
              listed={props.listed}
              onListed={() => void toggleListed(latest.current)}
              uses={props.uses}
              layout={layout}
              onClose={props.onClose}
              selectedCount={selectedCount}
              addSelected={addSelected && selectedCount > 0}
              onAddSelected={setAddSelected}
              onAdd={(f) => void onAddToFiles(f)}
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
          onClick={() => void doc.close()}
        >
          ×
        </button>
      </div>
      <div
        className="vdl-diagram-canvas"
        onDoubleClickCapture={(e) => enterGroupOnDoubleClick(apiRef.current, e)}
      >
        {loading || doc.library === null ? (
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
              libraryItems: doc.library,
            }}
            theme={light ? 'light' : 'dark'}
            onChange={onChange}
            onLibraryChange={(items) => writeShapeLibrary(items)}
            UIOptions={{ canvasActions: { loadScene: false, saveToActiveFile: false, export: false } }}
          >
            <MainMenu>
              <MainMenu.Group title="Save to your computer">
                {saveFormats.map((f) => (
                  <MainMenu.Item key={f.format} title={f.hint} onSelect={() => onSaveToComputer(f.format)}>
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
          name={draft}
          taken={props.takenNames}
          onCancel={() => setChooseName(null)}
          onChoose={(name) => {
            const closeAfter = chooseName.closeAfter;
            setChooseName(null);
            setDraft(name);
            latest.current = { ...latest.current, name, renamed: name !== props.name };
            draftRef.current = name;
            void save({ closeAfter });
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
