// The Markdown editor: a toolbar over a CodeMirror text area that edits the Markdown
// text itself and hands every change to its owner at once.
import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { Compartment, EditorSelection, EditorState, type TransactionSpec } from '@codemirror/state';
import { EditorView, keymap, placeholder as placeholderExt, drawSelection } from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, insertNewlineAndIndent } from '@codemirror/commands';
import { HighlightStyle, syntaxHighlighting, syntaxTree, indentUnit } from '@codemirror/language';
import { deleteMarkupBackward, insertNewlineContinueMarkup } from '@codemirror/lang-markdown';
import { tags } from '@lezer/highlight';
import '../../../../assets/css/editor.css';
import { Icon } from '../../kit/icons';
import { Popover, placeBelow } from '../../kit/Popover';
import { shortcut } from '../../kit/platform';
import { dialog } from '../../host/dialog';
import { reportError } from '../../host/conventions';
import { markdownText } from '../../host/pictures';
import { registerDropZone } from '../../files/fileDrag';
import { useLibrary } from '../../library/context';
import { settingsCell, usePref } from '../../library/prefs';
import { openMarkdownLink } from '../prose/links';
import { pictureText } from '../prose/links';
import {
  clampOffset,
  codeBlock,
  divider,
  indent,
  insertBlock,
  linkAt,
  linkBoxTarget,
  linePrefix,
  moveOverClosingMarkup,
  outdent,
  pasteAddress,
  removeLink,
  setLink,
  toggleInline,
  type LinkAt,
} from './commands';
import { Echoes } from './echoes';
import { filesOf, intakeFailure, markdownFor, pictureExtensions, type Incoming } from './intake';
import { markdownSupport } from './language';
import { listMarks, richMode } from './rich';

export interface MarkdownEditorProps {
  value: string;
  onChange: (text: string) => void;
  placeholder?: string;
  tall?: boolean;
  onDone?: () => void;
  initialCursor?: number;
  autoFocus?: boolean;
  ariaLabel?: string;
}

const highlight = HighlightStyle.define([
  { tag: tags.heading, fontWeight: 'bold', color: 'var(--paper)' },
  { tag: tags.strong, fontWeight: 'bold' },
  { tag: tags.emphasis, fontStyle: 'italic' },
  { tag: tags.strikethrough, textDecoration: 'line-through' },
  { tag: tags.link, color: 'var(--amber)' },
  { tag: tags.url, color: 'var(--muted)' },
  { tag: tags.monospace, color: 'var(--go)' },
  { tag: tags.processingInstruction, color: 'var(--faint)' },
  { tag: tags.contentSeparator, color: 'var(--faint)' },
  { tag: tags.quote, color: 'var(--muted)' },
]);

interface LinkBox {
  from: number;
  to: number;
  text: string;
  url: string;
  existing: boolean;
  style: CSSProperties;
  anchor: HTMLElement | null;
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
  const [linkBox, setLinkBox] = useState<LinkBox | null>(null);
  const [menu, setMenu] = useState<null | { kind: 'items' | 'diagram'; anchor: HTMLElement }>(null);
  const [bar, setBar] = useState<null | { link: LinkAt; left: number; top: number }>(null);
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
    const richCallbacks = {
      resize: (from: number, to: number, target: string, width: number | null) => {
        const view = viewRef.current;
        if (!view) return;
        const text = view.state.sliceDoc(from, to);
        pictureText.resize(text, target, width).then(
          (next) => {
            const v = viewRef.current;
            if (v && v.state.sliceDoc(from, to) === text && next !== text) {
              v.dispatch({ changes: { from, to, insert: next }, userEvent: 'input.resize' });
            }
          },
          (e) => console.error('Could not resize the picture', e),
        );
      },
    };
    const enter = (view: EditorView) => {
      const moved = moveOverClosingMarkup(view.state);
      if (moved) view.dispatch(moved);
      return insertNewlineContinueMarkup(view) || insertNewlineAndIndent(view);
    };
    const keys = keymap.of([
      { key: 'Mod-Enter', run: () => true },
      { key: 'Enter', run: enter },
      { key: 'Backspace', run: deleteMarkupBackward },
      {
        key: 'Tab',
        run: (v) => (v.dispatch(indent(v.state)), true),
        shift: (v) => (v.dispatch(outdent(v.state)), true),
      },
      { key: 'Mod-b', run: (v) => (v.dispatch(toggleInline(v.state, 'bold')), true) },
      { key: 'Mod-i', run: (v) => (v.dispatch(toggleInline(v.state, 'italic')), true) },
      { key: 'Mod-e', run: (v) => (v.dispatch(toggleInline(v.state, 'code')), true) },
      ...historyKeymap,
      ...defaultKeymap,
    ]);
    const value = latest.current.value;
    const start = latest.current.initialCursor;
    const cursor = start === undefined ? 0 : clampOffset(start, value.length);
    const view = new EditorView({
      parent: host.current,
      state: EditorState.create({
        doc: value,
        selection: EditorSelection.cursor(cursor),
        extensions: [
          history(),
          drawSelection(),
          EditorState.allowMultipleSelections.of(true),
          indentUnit.of('  '),
          keys,
          markdownSupport,
          syntaxHighlighting(highlight),
          listMarks,
          EditorView.lineWrapping,
          placeholderExt(latest.current.placeholder ?? ''),
          EditorView.contentAttributes.of({
            'aria-label': latest.current.ariaLabel ?? 'Markdown text',
            'aria-multiline': 'true',
          }),
          mode.current.of(sourceRef.current ? [] : richMode(richCallbacks)),
          EditorView.updateListener.of((u) => {
            if (u.docChanged && !replacing.current) {
              const text = u.state.doc.toString();
              sent.current.sent(text);
              latest.current.onChange(text);
            }
            if (u.docChanged || u.selectionSet || u.focusChanged || u.viewportChanged || u.geometryChanged)
              updateBar(u.view);
          }),
          EditorView.domEventHandlers({
            paste: (e, v) => {
              const files = filesOf(e.clipboardData);
              if (files.length) {
                e.preventDefault();
                void takeRef.current(files.map((file) => ({ file, pasted: true })));
                return true;
              }
              const text = e.clipboardData?.getData('text/plain') ?? '';
              const spec = pasteAddress(v.state, text);
              if (spec) {
                e.preventDefault();
                v.dispatch(spec);
                return true;
              }
              return false;
            },
            dragover: (e) => {
              if (e.dataTransfer && Array.from(e.dataTransfer.types).includes('Files')) {
                e.preventDefault();
                setDropReady(true);
              }
              return false;
            },
            dragleave: () => {
              setDropReady(false);
              return false;
            },
            drop: (e) => {
              setDropReady(false);
              const files = Array.from(e.dataTransfer?.files ?? []);
              if (!files.length) return false;
              e.preventDefault();
              void takeRef.current(files.map((file) => ({ file })));
              return true;
            },
          }),
        ],
      }),
    });
    richRef.current = richCallbacks;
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
  const submitLink = async (box: LinkBox) => {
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

  const newDiagram = () => {
    setMenu(null);
    const id = `diagram-${crypto.randomUUID()}`;
    let placed = false;
    // The first save places the drawing; later saves place nothing.
    const onFirstSave = (target?: unknown, name?: unknown) => {
      if (placed) return;
      placed = true;
      const known = ctx.current.diagrams.find((d) => d.id === id)?.name ?? '';
      void placeDiagram(
        typeof target === 'string' && target ? target : `images/${id}.svg`,
        typeof name === 'string' ? name : known,
      );
    };
    ctx.current.openDiagram(id, onFirstSave as () => void);
  };
  const placeDiagram = async (target: string, name: string) => {
    const md = await markdownText.picture(name.trim() || 'diagram', target);
    const view = viewRef.current;
    if (view) dispatch(insertBlock(view.state, md));
  };
  const onDiagramButton = (button: HTMLElement) => {
    if (ctx.current.diagrams.length === 0) newDiagram();
    else setMenu((m) => (m?.kind === 'diagram' ? null : { kind: 'diagram', anchor: button }));
  };

  const items = [
    ...context.checklists
      .filter((c) => c.id !== context.currentId)
      .map((c) => ({ kind: 'checklist' as const, id: c.id, name: c.name })),
    ...context.docs
      .filter((d) => d.id !== context.currentId)
      .map((d) => ({ kind: 'doc' as const, id: d.id, name: d.name })),
  ];

  const tool = (
    label: ReactNode,
    title: string,
    action: (button: HTMLButtonElement) => void,
    extra: Record<string, unknown> = {},
  ) => (
    <button
      type="button"
      className="vdl-editor-tool"
      title={title}
      aria-label={title}
      onMouseDown={(e) => e.preventDefault()}
      onClick={(e) => action(e.currentTarget)}
      {...extra}
    >
      {label}
    </button>
  );

  const alignRight = (anchor: HTMLElement, width: number): CSSProperties => {
    const r = anchor.getBoundingClientRect();
    return { position: 'fixed', top: r.bottom + 6, left: Math.max(4, r.right - width), width };
  };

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
      <div className="vdl-editor-toolbar" role="toolbar" aria-label="Formatting">
        {tool(<b>B</b>, `Bold (${shortcut('B')})`, () => run((s) => toggleInline(s, 'bold')))}
        {tool(<i>I</i>, `Italic (${shortcut('I')})`, () => run((s) => toggleInline(s, 'italic')))}
        {tool(<s>S</s>, 'Strikethrough', () => run((s) => toggleInline(s, 'strike')))}
        {tool(<code>`</code>, `Code, inline (${shortcut('E')})`, () => run((s) => toggleInline(s, 'code')))}
        <span className="vdl-editor-sep" />
        {tool('H1', "Heading — folds, and is listed in a doc's Contents", () =>
          run((s) => linePrefix(s, 'h1')),
        )}
        {tool('H2', 'Subheading — stays open, under its heading', () => run((s) => linePrefix(s, 'h2')))}
        {tool('•', 'Bullet list', () => run((s) => linePrefix(s, 'bullet')))}
        {tool('→', 'Indent (sub-bullet)', () => run(indent))}
        {tool('←', 'Outdent', () => run(outdent))}
        {tool('1.', 'Numbered list', () => run((s) => linePrefix(s, 'numbered')))}
        {tool(<code>&gt;</code>, 'Quote', () => run((s) => linePrefix(s, 'quote')))}
        {tool(<code>```</code>, 'Code block', () => run(codeBlock))}
        {tool('—', 'Divider', () => run(divider))}
        <span className="vdl-editor-sep" />
        {tool('🔗', 'Web link', (b) => openLinkBox(b))}
        {tool('⧉', 'Link to a checklist or doc', (b) =>
          setMenu((m) => (m?.kind === 'items' ? null : { kind: 'items', anchor: b })),
        )}
        {tool(busy ? '…' : '🖼', 'Insert an image (copied into the project)', () => void insertFromDisk(), {
          disabled: busy,
        })}
        {tool(
          <>
            <DiagramIcon /> Diagram
          </>,
          'Draw a diagram, or place one you already have',
          (b) => onDiagramButton(b),
        )}
        <span className="vdl-editor-spacer" />
        {tool(
          'Markdown',
          source ? 'Back to seeing it as it will read' : 'See the Markdown that is really written',
          () => {
            setSource((s) => !s);
            viewRef.current?.focus();
          },
          { 'aria-pressed': source ? 'true' : 'false' },
        )}
        {props.onDone && (
          <button
            type="button"
            className="vdl-small-button vdl-editor-done"
            onClick={() => latest.current.onDone?.()}
          >
            Done editing
          </button>
        )}
      </div>
      <div className="vdl-editor-surface" ref={host}>
        {!ready && <div className="vdl-editor-placeholder" />}
      </div>
      {bar && (
        <div
          className="vdl-editor-linkbar"
          style={{ left: bar.left, top: bar.top - 30 }}
          onMouseDown={(e) => e.preventDefault()}
        >
          <button type="button" title="Edit" onClick={(e) => openLinkBox(e.currentTarget, bar.link)}>
            <Icon name="pencil" size={12} /> Edit
          </button>
          <button
            type="button"
            title="Go to"
            onClick={() => {
              const url = bar.link.url;
              openMarkdownLink(url, { navigate: (item) => ctx.current.navigate(item) }).catch((e) =>
                console.error('Failed to open link', url, e),
              );
            }}
          >
            <Icon name="chevron-right" size={12} /> Go to
          </button>
        </div>
      )}
      {linkBox && (
        <Popover
          style={linkBox.style}
          onClose={closeLinkBox}
          anchor={linkBox.anchor}
          className="vdl-linkbox"
          label="Web link"
        >
          <form
            onSubmit={(e) => {
              e.preventDefault();
              void submitLink(linkBox);
            }}
          >
            <label>
              Text
              <input
                value={linkBox.text}
                placeholder="What the link says"
                onChange={(e) => setLinkBox({ ...linkBox, text: e.target.value })}
              />
            </label>
            <label>
              Link
              <input
                value={linkBox.url}
                placeholder="https://…"
                autoFocus
                onFocus={(e) => e.currentTarget.select()}
                onChange={(e) => setLinkBox({ ...linkBox, url: e.target.value })}
              />
            </label>
            <div className="vdl-linkbox-buttons">
              {linkBox.existing && (
                <>
                  <button
                    type="button"
                    onClick={() =>
                      openMarkdownLink(linkBox.url, { navigate: (item) => ctx.current.navigate(item) }).catch(
                        (e) => console.error('Failed to open link', linkBox.url, e),
                      )
                    }
                  >
                    Open
                  </button>
                  <button
                    type="button"
                    onClick={() => {
                      const view = viewRef.current;
                      setLinkBox(null);
                      if (view) dispatch(removeLink(view.state, linkBox.from));
                    }}
                  >
                    Remove link
                  </button>
                </>
              )}
              <span className="vdl-editor-spacer" />
              <button type="button" onClick={closeLinkBox}>
                Cancel
              </button>
              <button type="submit" className="vdl-primary" disabled={linkBox.url.trim() === ''}>
                {linkBox.existing ? 'Update' : 'Add link'}
              </button>
            </div>
          </form>
        </Popover>
      )}
      {menu?.kind === 'items' && (
        <Popover
          style={alignRight(menu.anchor, 260)}
          onClose={() => setMenu(null)}
          anchor={menu.anchor}
          label="Link to a checklist or doc"
        >
          {items.length === 0 ? (
            <div className="vdl-menu-empty">Nothing else to link to</div>
          ) : (
            items.map((it) => (
              <button
                key={`${it.kind}/${it.id}`}
                type="button"
                className="vdl-menu-row"
                onClick={() => void chooseItem(it.kind, it.id, it.name)}
              >
                <span className="vdl-menu-tag">{it.kind === 'checklist' ? 'List' : 'Doc'}</span> {it.name}
              </button>
            ))
          )}
        </Popover>
      )}
      {menu?.kind === 'diagram' && (
        <Popover
          style={alignRight(menu.anchor, 240)}
          onClose={() => setMenu(null)}
          anchor={menu.anchor}
          label="Diagram"
        >
          <button type="button" className="vdl-menu-row" onClick={newDiagram}>
            New diagram…
          </button>
          <div className="vdl-menu-heading">Use existing</div>
          {context.diagrams.map((d) => (
            <button
              key={d.id}
              type="button"
              className="vdl-menu-row"
              onClick={() => {
                setMenu(null);
                void placeDiagram(`images/${d.id}.svg`, d.name ?? '');
              }}
            >
              {d.name}
            </button>
          ))}
        </Popover>
      )}
    </div>
  );
}

function DiagramIcon() {
  return (
    <svg
      className="vdl-icon"
      width="13"
      height="13"
      viewBox="0 0 16 16"
      aria-hidden="true"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.4"
    >
      <rect x="1.5" y="1.5" width="5" height="4" rx="1" />
      <rect x="9.5" y="10.5" width="5" height="4" rx="1" />
      <path d="M4 5.5v4.5a2 2 0 0 0 2 2h3.5" />
    </svg>
  );
}
