// What the editor's CodeMirror view is made of: its keys, its highlighting, the
// Markdown language with the list marks, and the paste and drop handlers that hand
// files to the intake. The editor component adds only what reaches its own state
// (the update listener, the rich mode's compartment) through the options.
import { EditorState, type Extension } from '@codemirror/state';
import {
  EditorView,
  drawSelection,
  keymap,
  placeholder as placeholderExt,
  type ViewUpdate,
} from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, insertNewlineAndIndent } from '@codemirror/commands';
import { HighlightStyle, indentUnit, syntaxHighlighting } from '@codemirror/language';
import { deleteMarkupBackward } from '@codemirror/lang-markdown';
import { tags } from '@lezer/highlight';
import { pictureText } from '../prose/links';
import {
  continueMarkup,
  indent,
  moveOverClosingMarkup,
  outdent,
  pasteAddress,
  toggleInline,
} from './commands';
import { filesOf, type Incoming } from './intake';
import { markdownSupport } from './language';
import { listMarks, type richMode } from './rich';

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

// Enter first steps over closing markup the cursor sits before, then continues the list.
const enter = (view: EditorView) => {
  const moved = moveOverClosingMarkup(view.state);
  if (moved) view.dispatch(moved);
  const spec = continueMarkup(view.state);
  if (spec) view.dispatch(spec);
  return spec !== null || insertNewlineAndIndent(view);
};

// Mod-Enter inserts nothing: its keydown bubbles out to the page, which closes the editor.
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

/** The rich mode's callbacks for the view: a picture resized writes its width into its text. */
export function richCallbacks(view: () => EditorView | null): Parameters<typeof richMode>[0] {
  return {
    resize: (from, to, target, width) => {
      const v = view();
      if (!v) return;
      const text = v.state.sliceDoc(from, to);
      pictureText.resize(text, target, width).then(
        (next) => {
          const now = view();
          // Only when the picture's text is still what was resized.
          if (now && now.state.sliceDoc(from, to) === text && next !== text) {
            now.dispatch({ changes: { from, to, insert: next }, userEvent: 'input.resize' });
          }
        },
        (e) => console.error('Could not resize the picture', e),
      );
    },
  };
}

export interface SetupOptions {
  placeholder: string;
  ariaLabel: string;
  /** The rich mode's compartment with what it starts with. */
  mode: Extension;
  onUpdate: (update: ViewUpdate) => void;
  /** Files pasted or dropped on the text. */
  onFiles: (items: Incoming[]) => void;
  /** Files are dragged over the text (true), or no longer (false). */
  onDropReady: (ready: boolean) => void;
}

export function editorExtensions(o: SetupOptions): Extension[] {
  return [
    history(),
    drawSelection(),
    EditorState.allowMultipleSelections.of(true),
    indentUnit.of('  '),
    keys,
    markdownSupport,
    syntaxHighlighting(highlight),
    listMarks,
    EditorView.lineWrapping,
    placeholderExt(o.placeholder),
    EditorView.contentAttributes.of({ 'aria-label': o.ariaLabel, 'aria-multiline': 'true' }),
    o.mode,
    EditorView.updateListener.of(o.onUpdate),
    EditorView.domEventHandlers({
      paste: (e, v) => {
        const files = filesOf(e.clipboardData);
        if (files.length) {
          e.preventDefault();
          o.onFiles(files.map((file) => ({ file, pasted: true })));
          return true;
        }
        // A pasted address over selected text makes it a link.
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
          o.onDropReady(true);
        }
        return false;
      },
      dragleave: () => {
        o.onDropReady(false);
        return false;
      },
      drop: (e) => {
        o.onDropReady(false);
        const files = Array.from(e.dataTransfer?.files ?? []);
        if (!files.length) return false;
        e.preventDefault();
        o.onFiles(files.map((file) => ({ file })));
        return true;
      },
    }),
  ];
}
