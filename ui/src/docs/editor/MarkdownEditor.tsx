// The Markdown editor: a toolbar over a CodeMirror text area that edits the Markdown
// text itself and hands every change to its owner at once. This component keeps the
// view and its state (the text against echoes of it, the mode, the open box or menu);
// the view's make-up is setup.ts's, files arrive through intake.ts, and the toolbar,
// the link box and the insert menus have a file each.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { Compartment, EditorSelection, EditorState, type TransactionSpec } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { syntaxTree } from '@codemirror/language';
import '../../../../assets/css/editor.css';
import { placeBelow } from '../../kit/Popover';
import { diagramsHost } from '../../host/diagrams';
import { dialog } from '../../host/dialog';
import { reportError } from '../../host/conventions';
import { markdownText } from '../../host/pictures';
import { registerDropZone } from '../../files/fileDrag';
import { useLibrary } from '../../library/context';
import type { TextEdit } from '../../library/ops';
import { settingsCell, usePref } from '../../library/prefs';
import { drawingTarget } from '../../diagrams/reference';
import { openMarkdownLink } from '../prose/links';
import {
  clampOffset,
  insertBlock,
  linkAt,
  linkBoxTarget,
  removeLink,
  setLink,
  type LinkAt,
} from './commands';
import { changedPart } from './changedPart';
import { Echoes } from './echoes';
import { pictureExtensions } from '../../kit/paths';
import { intakeFailure, markdownFor, type Incoming } from './intake';
import { DiagramMenu, ItemsMenu, linkableItems } from './InsertMenus';
import { LinkBar, LinkBox, type LinkBarState, type LinkBoxState } from './LinkBox';
import { richMode } from './rich';
import { editorExtensions, richCallbacks } from './setup';
import { Toolbar } from './Toolbar';

export interface MarkdownEditorProps {
  value: string;
  /** Each change, as the whole text after it. */
  onChange?: (text: string) => void;
  /**
   * Each change as the part of the text it changed, instead of onChange (a key in a long
   * text then costs what it touched); `text` spells the whole text after it when needed.
   */
  onEdit?: (edit: TextEdit, text: () => string) => void;
  placeholder?: string;
  tall?: boolean;
  onDone?: () => void;
  initialCursor?: number;
  autoFocus?: boolean;
  ariaLabel?: string;
}

export function MarkdownEditor(props: MarkdownEditorProps) {
  const context = useLibrary();
  const settings = usePref(settingsCell);
  const host = useRef<HTMLDivElement>(null);
  const frame = useRef<HTMLDivElement>(null);
  const viewRef = useRef<EditorView | null>(null);
  const latest = useRef(props);
  latest.current = props;
  const ctx = useRef(context);
  ctx.current = context;
  const [source, setSource] = useState(settings.editorSource);
  const sourceRef = useRef(source);
  sourceRef.current = source;
  const mode = useRef(new Compartment());
  const [ready, setReady] = useState(false);
  const [busy, setBusy] = useState(false);
  const [dropReady, setDropReady] = useState(false);
  const [focused, setFocused] = useState(false);
  const [linkBox, setLinkBox] = useState<LinkBoxState | null>(null);
  const [menu, setMenu] = useState<null | { kind: 'items' | 'diagram'; anchor: HTMLElement }>(null);
  const [bar, setBar] = useState<LinkBarState | null>(null);
  // Texts handed to the owner that may still come back as `value`: those are echoes, not outside changes.
  const sent = useRef(new Echoes());
  const replacing = useRef(false);

  const dispatch = (spec: TransactionSpec | null) => {
    const view = viewRef.current;
    if (!view) return;
    if (spec) view.dispatch(spec);
    view.focus();
  };
  const run = (command: (s: EditorState) => TransactionSpec | null) => {
    const view = viewRef.current;
    if (view) dispatch(command(view.state));
  };

  // ------------------------------------------------------------ files and pictures
  // Every file reaches the text through take(): pasted, dropped or picked.
  const take = async (items: Incoming[]) => {
    if (items.length === 0) return;
    setBusy(true);
    try {
      const blocks = await markdownFor(items, ctx.current.attachFiles);
      const view = viewRef.current;
      if (blocks.length && view) dispatch(insertBlock(view.state, blocks.join('\n\n')));
    } catch (e) {
      console.error('Could not add the files', e);
      await reportError(intakeFailure(items), e);
    } finally {
      setBusy(false);
    }
  };
  const takeRef = useRef(take);
  takeRef.current = take;

  const insertFromDisk = async () => {
    const path = await dialog.open({
      title: 'Insert an image',
      multiple: false,
      filters: [{ name: 'Images', extensions: pictureExtensions }],
    });
    if (typeof path !== 'string') {
      viewRef.current?.focus();
      return;
    }
    await take([{ path, picture: true }]);
  };

  // Files dropped from the computer arrive from the host as paths.
  useEffect(() => {
    const el = frame.current;
    if (!el) return;
    return registerDropZone(el, (paths) => void takeRef.current(paths.map((path) => ({ path }))));
  }, []);

  // ------------------------------------------------------------ creating the view
  useLayoutEffect(() => {
    if (!host.current) return;
    const rich = richCallbacks(() => viewRef.current);
    const value = latest.current.value;
    const start = latest.current.initialCursor;
    const cursor = start === undefined ? 0 : clampOffset(start, value.length);
    const view = new EditorView({
      parent: host.current,
      state: EditorState.create({
        doc: value,
        selection: EditorSelection.cursor(cursor),
        extensions: editorExtensions({
          placeholder: latest.current.placeholder ?? '',
          ariaLabel: latest.current.ariaLabel ?? 'Markdown text',
          mode: mode.current.of(sourceRef.current ? [] : richMode(rich)),
          onUpdate: (u) => {
            if (u.docChanged && !replacing.current) {
              const onEdit = latest.current.onEdit;
              if (onEdit) {
                const doc = u.state.doc;
                sent.current.sent(doc);
                onEdit(changedPart(u.changes, u.startState.doc, doc), () => doc.toString());
              } else {
                const text = u.state.doc.toString();
                sent.current.sent(text);
                latest.current.onChange?.(text);
              }
            }
            if (u.docChanged || u.selectionSet || u.focusChanged || u.viewportChanged || u.geometryChanged)
              updateBar(u.view);
          },
          onFiles: (items) => void takeRef.current(items),
          onDropReady: setDropReady,
        }),
      }),
    });
    richRef.current = rich;
    viewRef.current = view;
    setReady(true);
    if (start !== undefined) {
      view.dispatch({ effects: EditorView.scrollIntoView(cursor, { y: 'center' }) });
      view.focus();
    } else if (latest.current.autoFocus) {
      view.focus();
    }
    return () => {
      view.destroy();
      viewRef.current = null;
    };
  }, []);
  const richRef = useRef<Parameters<typeof richMode>[0] | null>(null);

  const updateBar = (view: EditorView) => {
    const sel = view.state.selection;
    if (sourceRef.current || !view.hasFocus || sel.ranges.length !== 1 || !sel.main.empty) {
      setBar((b) => (b ? null : b));
      return;
    }
    // Only what is parsed already: the bar must never make a keystroke wait for the parser.
    const link = linkAt(view.state, sel.main.head, syntaxTree(view.state));
    if (!link || sel.main.head < link.textFrom || sel.main.head > link.textTo) {
      setBar((b) => (b ? null : b));
      return;
    }
    const at = view.coordsAtPos(link.textFrom);
    const box = frame.current?.getBoundingClientRect();
    if (!at || !box) return;
    setBar({ link, left: at.left - box.left, top: at.top - box.top });
  };

  // Switching mode changes only the decorations; text, selection and history stay.
  useEffect(() => {
    const view = viewRef.current;
    if (!view || !richRef.current) return;
    view.dispatch({ effects: mode.current.reconfigure(source ? [] : richMode(richRef.current)) });
    updateBar(view);
  }, [source]);

  // A value that differs from the editor's text and is not an echo of it replaces the text.
  useEffect(() => {
    const view = viewRef.current;
    if (!view) return;
    const value = props.value;
    if (sent.current.take(value)) return;
    if (value === view.state.doc.toString()) return;
    sent.current.clear();
    const main = view.state.selection.main;
    const clamp = (p: number) => Math.min(p, value.length);
    // The replacement is not the user's change: it is not handed back.
    replacing.current = true;
    try {
      view.dispatch({
        changes: { from: 0, to: view.state.doc.length, insert: value },
        selection: EditorSelection.range(clamp(main.anchor), clamp(main.head)),
      });
    } finally {
      replacing.current = false;
    }
  }, [props.value]);

  // ------------------------------------------------------------ link box and menus
  const openLinkBox = (anchor: HTMLElement, target?: LinkAt) => {
    const view = viewRef.current;
    if (!view) return;
    const t = target
      ? { from: target.from, to: target.to, text: target.text, url: target.url, existing: true }
      : linkBoxTarget(view.state);
    setMenu(null);
    setLinkBox({ ...t, anchor, style: placeBelow(anchor, 320, 8) });
  };
  const closeLinkBox = () => {
    setLinkBox(null);
    viewRef.current?.focus();
  };
  const submitLink = async (box: LinkBoxState) => {
    setLinkBox(null);
    const view = viewRef.current;
    if (!view) return;
    if (box.url.trim() === '') {
      view.focus();
      return;
    }
    const address = await markdownText.normalizeAddress(box.url);
    dispatch(setLink(view.state, box.from, box.to, box.text, address));
  };

  const chooseItem = async (kind: 'checklist' | 'doc', id: string, name: string) => {
    setMenu(null);
    const md = await markdownText.internalLink(name, kind, id);
    const view = viewRef.current;
    if (view) dispatch(view.state.replaceSelection(md));
  };

  // A new drawing gets its id from the host; its first save places it (later saves place nothing).
  const newDiagram = async () => {
    setMenu(null);
    const id = await diagramsHost.newId();
    let placed = false;
    ctx.current.openDiagram(id, (target, name) => {
      if (placed) return;
      placed = true;
      void placeDiagram(target, name);
    });
  };
  const placeDiagram = async (target: string, name: string) => {
    const md = await markdownText.picture(name.trim() || 'diagram', target);
    const view = viewRef.current;
    if (view) dispatch(insertBlock(view.state, md));
  };
  const onDiagramButton = (button: HTMLElement) => {
    if (ctx.current.diagrams.length === 0) void newDiagram();
    else setMenu((m) => (m?.kind === 'diagram' ? null : { kind: 'diagram', anchor: button }));
  };

  const openLink = (url: string) =>
    openMarkdownLink(url, { navigate: (item) => ctx.current.navigate(item) }).catch((e) =>
      console.error('Failed to open link', url, e),
    );

  return (
    <div
      ref={frame}
      className={`vdl-editor${props.tall ? ' vdl-editor-tall' : ''}${focused ? ' is-focused' : ''}${dropReady ? ' is-drop-ready' : ''}${source ? ' is-source' : ' is-rich'}`}
      data-vdl="editor"
      onFocus={() => setFocused(true)}
      onBlur={(e) => {
        if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setFocused(false);
      }}
    >
      <Toolbar
        run={run}
        onWebLink={(b) => openLinkBox(b)}
        onItemLink={(b) => setMenu((m) => (m?.kind === 'items' ? null : { kind: 'items', anchor: b }))}
        onImage={() => void insertFromDisk()}
        busy={busy}
        onDiagram={onDiagramButton}
        source={source}
        onSource={() => {
          setSource((s) => !s);
          viewRef.current?.focus();
        }}
        onDone={props.onDone && (() => latest.current.onDone?.())}
      />
      <div className="vdl-editor-surface" ref={host}>
        {!ready && <div className="vdl-editor-placeholder" />}
      </div>
      {bar && <LinkBar bar={bar} onEdit={openLinkBox} onOpen={(url) => void openLink(url)} />}
      {linkBox && (
        <LinkBox
          box={linkBox}
          onChange={setLinkBox}
          onSubmit={(box) => void submitLink(box)}
          onCancel={closeLinkBox}
          onOpen={(url) => void openLink(url)}
          onRemove={(box) => {
            const view = viewRef.current;
            setLinkBox(null);
            if (view) dispatch(removeLink(view.state, box.from));
          }}
        />
      )}
      {menu?.kind === 'items' && (
        <ItemsMenu
          anchor={menu.anchor}
          items={linkableItems(context.checklists, context.docs, context.currentId)}
          onChoose={(it) => void chooseItem(it.kind, it.id, it.name)}
          onClose={() => setMenu(null)}
        />
      )}
      {menu?.kind === 'diagram' && (
        <DiagramMenu
          anchor={menu.anchor}
          diagrams={context.diagrams}
          onNew={() => void newDiagram()}
          onPlace={(d) => {
            setMenu(null);
            void placeDiagram(drawingTarget(d.id), d.name);
          }}
          onClose={() => setMenu(null)}
        />
      )}
    </div>
  );
}
