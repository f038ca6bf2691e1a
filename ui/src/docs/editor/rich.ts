// Rich mode: the text drawn as it will read. Markup is hidden in atomic ranges,
// headings are sized, pictures are shown in place with a resize handle, and edits
// that would cut a span's markers off are widened to the whole span.
import { EditorState, RangeSetBuilder, Transaction, type Extension, type Range } from '@codemirror/state';
import {
  Decoration,
  EditorView,
  ViewPlugin,
  WidgetType,
  type DecorationSet,
  type ViewUpdate,
} from '@codemirror/view';
import { syntaxTree } from '@codemirror/language';
import { widenChanges, widenRange } from './commands';
import { renderQueue } from '../prose/queue';
import { dragWidth } from '../prose/Picture';
import type { MarkdownNode } from '../../host/markdown';

const HEADINGS: Record<string, number> = {
  ATXHeading1: 1,
  ATXHeading2: 2,
  ATXHeading3: 3,
  ATXHeading4: 4,
  ATXHeading5: 5,
  ATXHeading6: 6,
  SetextHeading1: 1,
  SetextHeading2: 2,
};

const hide = Decoration.replace({});
const spanClass: Record<string, string> = {
  StrongEmphasis: 'cm-rich-strong',
  Emphasis: 'cm-rich-em',
  Strikethrough: 'cm-rich-strike',
  InlineCode: 'cm-rich-code',
};
const HIDDEN_MARKS = new Set(['EmphasisMark', 'StrikethroughMark', 'CodeMark', 'QuoteMark']);

/** The picture's display address, worked out by the engine's renderer (as on pages). */
function displayOf(markdown: string): Promise<{ primary: string; fallback?: string } | null> {
  return renderQueue
    .get({ text: markdown, foldable: false, prefix: '', offsets: false, resolve: true, imageVersion: 0 })
    .then((tree) => {
      const find = (nodes: unknown[]): { primary: string; fallback?: string } | null => {
        for (const n of nodes) {
          if (!Array.isArray(n)) continue;
          const [tag, maybe, ...rest] = n as [string, ...unknown[]];
          const attrs =
            maybe && typeof maybe === 'object' && !Array.isArray(maybe)
              ? (maybe as Record<string, unknown>)
              : null;
          if (tag === 'img' && attrs) {
            const primary = (attrs['data-display'] ?? attrs.src) as string | undefined;
            if (primary) return { primary, fallback: attrs['data-fallback'] as string | undefined };
          }
          const inner = find(attrs ? rest : [maybe, ...rest]);
          if (inner) return inner;
        }
        return null;
      };
      return find(tree as MarkdownNode[]);
    });
}

/** "text|480" → text and width, as the engine reads alt texts. */
function splitAlt(alt: string): { text: string; width: number | null } {
  const m = /^(.*)\|\s*(\d{1,5})\s*$/s.exec(alt);
  return m ? { text: m[1], width: Number(m[2]) } : { text: alt, width: null };
}

export interface PictureCallbacks {
  /** The picture's text, rewritten with the new width (or none). */
  resize: (from: number, to: number, target: string, width: number | null) => void;
}

class PictureWidget extends WidgetType {
  constructor(
    readonly markdown: string,
    readonly alt: string,
    readonly target: string,
    readonly from: number,
    readonly callbacks: PictureCallbacks,
  ) {
    super();
  }
  eq(other: PictureWidget) {
    return other.markdown === this.markdown && other.from === this.from;
  }
  toDOM(): HTMLElement {
    const { text, width } = splitAlt(this.alt);
    const box = document.createElement('span');
    box.className = 'cm-rich-picture';
    const img = document.createElement('img');
    img.alt = text;
    img.title = text;
    if (width) img.style.width = `${width}px`;
    box.appendChild(img);
    displayOf(this.markdown).then(
      (d) => {
        if (!d) return;
        let usedFallback = false;
        img.onerror = () => {
          if (!usedFallback && d.fallback) {
            usedFallback = true;
            img.src = d.fallback;
          }
        };
        img.src = d.primary;
      },
      () => {},
    );
    const handle = document.createElement('span');
    handle.className = 'cm-rich-picture-handle';
    handle.title = 'Drag to resize · double-click for its own size';
    handle.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      e.stopPropagation();
      const x0 = e.clientX;
      const w0 = img.getBoundingClientRect().width;
      handle.setPointerCapture(e.pointerId);
      let w = w0;
      const move = (ev: PointerEvent) => {
        w = dragWidth(w0, ev.clientX - x0);
        img.style.width = `${w}px`;
      };
      const up = () => {
        handle.removeEventListener('pointermove', move);
        handle.removeEventListener('pointerup', up);
        this.callbacks.resize(this.from, this.from + this.markdown.length, this.target, w);
      };
      handle.addEventListener('pointermove', move);
      handle.addEventListener('pointerup', up);
    });
    handle.addEventListener('dblclick', (e) => {
      e.preventDefault();
      e.stopPropagation();
      this.callbacks.resize(this.from, this.from + this.markdown.length, this.target, null);
    });
    box.appendChild(handle);
    return box;
  }
  ignoreEvent(e: Event) {
    // The handle's pointer events are not editing.
    return (e.target as HTMLElement | null)?.classList?.contains('cm-rich-picture-handle') ?? false;
  }
}

function build(
  view: EditorView,
  callbacks: PictureCallbacks,
): { decorations: DecorationSet; atomic: DecorationSet } {
  const state = view.state;
  const doc = state.doc;
  const decos: Range<Decoration>[] = [];
  const atomic: Range<Decoration>[] = [];
  const tree = syntaxTree(state);
  const hideRange = (from: number, to: number) => {
    if (from >= to) return;
    decos.push(hide.range(from, to));
    atomic.push(hide.range(from, to));
  };
  for (const { from, to } of view.visibleRanges) {
    tree.iterate({
      from,
      to,
      enter: (n) => {
        const name = n.name;
        const level = HEADINGS[name];
        if (level) {
          const line = doc.lineAt(n.from);
          decos.push(Decoration.line({ class: `cm-rich-h cm-rich-h${level}` }).range(line.from));
          return undefined;
        }
        if (name === 'HeaderMark') {
          const after = doc.sliceString(n.to, n.to + 1) === ' ' ? n.to + 1 : n.to;
          // Setext underlines stay visible (hiding a whole line would hide its break).
          if (doc.lineAt(n.from).from === n.from && /^#/.test(doc.sliceString(n.from, n.to)))
            hideRange(n.from, after);
          return undefined;
        }
        if (name === 'FencedCode') {
          const first = doc.lineAt(n.from).number;
          const last = doc.lineAt(n.to).number;
          for (let l = first; l <= last; l++) {
            const cls = `cm-rich-codeblock${l === first ? ' cm-rich-codeblock-first' : ''}${l === last ? ' cm-rich-codeblock-last' : ''}`;
            decos.push(Decoration.line({ class: cls }).range(doc.line(l).from));
          }
          return undefined;
        }
        if (name === 'CodeInfo' || (name === 'CodeMark' && n.node.parent?.name === 'FencedCode')) {
          decos.push(Decoration.mark({ class: 'cm-rich-faint' }).range(n.from, n.to));
          return undefined;
        }
        if (name === 'Blockquote') {
          const first = doc.lineAt(n.from).number;
          const last = doc.lineAt(n.to).number;
          for (let l = first; l <= last; l++)
            decos.push(Decoration.line({ class: 'cm-rich-quote' }).range(doc.line(l).from));
          return undefined;
        }
        if (spanClass[name]) {
          decos.push(Decoration.mark({ class: spanClass[name] }).range(n.from, n.to));
          return undefined;
        }
        if (HIDDEN_MARKS.has(name)) {
          if (name === 'CodeMark' && n.node.parent?.name !== 'InlineCode') return undefined;
          let end = n.to;
          if (name === 'QuoteMark' && doc.sliceString(end, end + 1) === ' ') end += 1;
          hideRange(n.from, end);
          return undefined;
        }
        if (name === 'Link') {
          const marks: { from: number; to: number }[] = [];
          for (let c = n.node.firstChild; c; c = c.nextSibling)
            if (c.name === 'LinkMark') marks.push({ from: c.from, to: c.to });
          if (marks.length >= 2 && marks[0].to < marks[1].from) {
            hideRange(marks[0].from, marks[0].to);
            decos.push(Decoration.mark({ class: 'cm-rich-link' }).range(marks[0].to, marks[1].from));
            hideRange(marks[1].from, n.to);
          }
          return false;
        }
        if (name === 'Image') {
          const text = doc.sliceString(n.from, n.to);
          const m = /^!\[([^\]]*)\]\(\s*(<[^>]*>|[^\s)]+)[^)]*\)$/.exec(text);
          if (m) {
            const target = m[2].startsWith('<') ? m[2].slice(1, -1) : m[2];
            const widget = Decoration.replace({
              widget: new PictureWidget(text, m[1], target, n.from, callbacks),
            });
            decos.push(widget.range(n.from, n.to));
            atomic.push(widget.range(n.from, n.to));
          }
          return false;
        }
        return undefined;
      },
    });
  }
  return { decorations: Decoration.set(decos, true), atomic: Decoration.set(atomic, true) };
}

/** List markers in the accent colour, in both modes (the highlighter cannot tell them from other marks). */
export const listMarks: Extension = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = this.build(view);
    }
    update(u: ViewUpdate) {
      if (u.docChanged || u.viewportChanged || syntaxTree(u.startState) !== syntaxTree(u.state)) {
        this.decorations = this.build(u.view);
      }
    }
    build(view: EditorView): DecorationSet {
      const b = new RangeSetBuilder<Decoration>();
      const mark = Decoration.mark({ class: 'cm-listmark' });
      for (const { from, to } of view.visibleRanges) {
        syntaxTree(view.state).iterate({
          from,
          to,
          enter: (n) => {
            if (n.name === 'ListMark') b.add(n.from, n.to, mark);
          },
        });
      }
      return b.finish();
    }
  },
  { decorations: (v) => v.decorations },
);

export function richMode(callbacks: PictureCallbacks): Extension {
  const plugin = ViewPlugin.fromClass(
    class {
      decorations: DecorationSet;
      atomic: DecorationSet;
      constructor(view: EditorView) {
        ({ decorations: this.decorations, atomic: this.atomic } = build(view, callbacks));
      }
      update(u: ViewUpdate) {
        if (u.docChanged || u.viewportChanged || syntaxTree(u.startState) !== syntaxTree(u.state)) {
          ({ decorations: this.decorations, atomic: this.atomic } = build(u.view, callbacks));
        }
      }
    },
    { decorations: (v) => v.decorations },
  );
  const keepWhole = EditorState.transactionFilter.of((tr) => {
    if (!tr.docChanged || !(tr.isUserEvent('input') || tr.isUserEvent('delete'))) return tr;
    if (tr.isUserEvent('input.format') || tr.isUserEvent('delete.format') || tr.isUserEvent('delete.dedent'))
      return tr;
    const changes: { fromA: number; toA: number; inserted: string }[] = [];
    tr.changes.iterChanges((fromA, toA, _fromB, _toB, inserted) => {
      changes.push({ fromA, toA, inserted: inserted.toString() });
    });
    const widened = widenChanges(tr.startState, changes);
    if (!widened) return tr;
    return { ...widened, userEvent: tr.annotation(userEventOf) ?? 'input', scrollIntoView: true };
  });
  const copyWhole = EditorView.domEventHandlers({
    copy: (e, view) => copyOrCut(e, view, false),
    cut: (e, view) => copyOrCut(e, view, true),
  });
  return [
    plugin,
    EditorView.atomicRanges.of((view) => view.plugin(plugin)?.atomic ?? Decoration.none),
    keepWhole,
    copyWhole,
  ];
}

const userEventOf = Transaction.userEvent;

function copyOrCut(e: ClipboardEvent, view: EditorView, cut: boolean): boolean {
  const sel = view.state.selection;
  if (sel.ranges.length !== 1 || sel.main.empty || !e.clipboardData) return false;
  const [from, to] = widenRange(view.state, sel.main.from, sel.main.to);
  if (from === sel.main.from && to === sel.main.to) return false;
  e.preventDefault();
  e.clipboardData.clearData();
  e.clipboardData.setData('text/plain', view.state.sliceDoc(from, to));
  if (cut) view.dispatch({ changes: { from, to }, selection: { anchor: from }, userEvent: 'delete.cut' });
  return true;
}
