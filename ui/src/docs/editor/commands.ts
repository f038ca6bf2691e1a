// The editor's commands. Each is a pure function of an EditorState that returns the
// transaction to dispatch (or null when it does nothing), so that every rule can be
// checked on a state without a page.
import {
  EditorSelection,
  EditorState,
  type ChangeSpec,
  type SelectionRange,
  type Transaction,
  type TransactionSpec,
} from '@codemirror/state';
import { ensureSyntaxTree, syntaxTree } from '@codemirror/language';
import { insertNewlineContinueMarkupCommand } from '@codemirror/lang-markdown';
import type { SyntaxNode, Tree } from '@lezer/common';

/**
 * The syntax tree, parsed at least a little past `upto` (the end by default) when
 * that is quick, else as far as it is. Commands near the cursor parse only that far,
 * so a long text does not delay a keystroke.
 */
export function fullTree(state: EditorState, upto = state.doc.length): Tree {
  const to = Math.min(state.doc.length, upto + 2000);
  return ensureSyntaxTree(state, to, 50) ?? syntaxTree(state);
}

const selectionEnd = (state: EditorState) => Math.max(...state.selection.ranges.map((r) => r.to));

// ---------------------------------------------------------------- inline toggles

export type InlineKind = 'bold' | 'italic' | 'strike' | 'code';

const INLINE: Record<InlineKind, { marker: string; node: string; mark: string }> = {
  bold: { marker: '**', node: 'StrongEmphasis', mark: 'EmphasisMark' },
  italic: { marker: '*', node: 'Emphasis', mark: 'EmphasisMark' },
  strike: { marker: '~~', node: 'Strikethrough', mark: 'StrikethroughMark' },
  code: { marker: '`', node: 'InlineCode', mark: 'CodeMark' },
};

/** The first and last marker children of a span, when both exist and do not overlap. */
function spanMarks(node: SyntaxNode, mark: string): [SyntaxNode, SyntaxNode] | null {
  const first = node.firstChild;
  const last = node.lastChild;
  if (!first || !last || first.name !== mark || last.name !== mark) return null;
  if (first.from === last.from || first.to > last.from) return null;
  return [first, last];
}

interface Removal {
  a: number; // first marker [a, a + n1)
  n1: number;
  b: number; // second marker [b, b + n2)
  n2: number;
}

export function toggleInline(state: EditorState, kind: InlineKind): TransactionSpec {
  const { marker: m, node: kindNode, mark } = INLINE[kind];
  const n = m.length;
  const doc = state.doc;
  const tree = fullTree(state, selectionEnd(state));
  const changes: ChangeSpec[] = [];
  const plans: ({ removal: Removal } | { insert: 'empty' | 'around' })[] = [];
  for (const r of state.selection.ranges) {
    const { from: f, to: t } = r;
    if (t - f >= 2 * n && doc.sliceString(f, f + n) === m && doc.sliceString(t - n, t) === m) {
      plans.push({ removal: { a: f, n1: n, b: t - n, n2: n } });
      continue;
    }
    if (f >= n && t + n <= doc.length && doc.sliceString(f - n, f) === m && doc.sliceString(t, t + n) === m) {
      plans.push({ removal: { a: f - n, n1: n, b: t, n2: n } });
      continue;
    }
    let node: SyntaxNode | null = tree.resolveInner(f, 1);
    while (node && node.name !== kindNode) node = node.parent;
    const marks = node && node.to >= t ? spanMarks(node, mark) : null;
    if (marks) {
      const [first, last] = marks;
      plans.push({
        removal: { a: first.from, n1: first.to - first.from, b: last.from, n2: last.to - last.from },
      });
      continue;
    }
    plans.push({ insert: f === t ? 'empty' : 'around' });
  }
  state.selection.ranges.forEach((r, i) => {
    const plan = plans[i];
    if ('removal' in plan) {
      const { a, n1, b, n2 } = plan.removal;
      changes.push({ from: a, to: a + n1 }, { from: b, to: b + n2 });
    } else if (plan.insert === 'empty') {
      changes.push({ from: r.from, insert: m + m });
    } else {
      changes.push({ from: r.from, insert: m }, { from: r.to, insert: m });
    }
  });
  const set = state.changes(dedupe(changes));
  const ranges = state.selection.ranges.map((r, i) => {
    const plan = plans[i];
    if ('removal' in plan) {
      const { a, n1, b, n2 } = plan.removal;
      const place = (p: number) => {
        if (p <= a || p >= b + n2) return set.mapPos(p);
        return set.mapPos(Math.min(Math.max(p, a + n1), b));
      };
      return EditorSelection.range(place(r.anchor), place(r.head));
    }
    if (plan.insert === 'empty') return EditorSelection.cursor(set.mapPos(r.from, -1) + n);
    const from = set.mapPos(r.from, 1);
    const to = set.mapPos(r.to, -1);
    return r.anchor <= r.head ? EditorSelection.range(from, to) : EditorSelection.range(to, from);
  });
  return {
    changes: set,
    selection: EditorSelection.create(ranges, state.selection.mainIndex),
    scrollIntoView: true,
    userEvent: 'input.format',
  };
}

/** Two ranges that remove the same marker (ranges sharing a span) remove it once. */
function dedupe(changes: ChangeSpec[]): ChangeSpec[] {
  const seen = new Set<string>();
  return changes.filter((c) => {
    const { from, to, insert } = c as { from: number; to?: number; insert?: string };
    if (insert !== undefined) return true;
    const key = `${from}:${to}`;
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

// ---------------------------------------------------------------- lines

/** Line numbers touched by any selection range, each once, in order. */
function touchedLines(state: EditorState): number[] {
  const seen = new Set<number>();
  for (const r of state.selection.ranges) {
    const first = state.doc.lineAt(r.from).number;
    const last = state.doc.lineAt(r.to).number;
    for (let l = first; l <= last; l++) seen.add(l);
  }
  return [...seen].sort((a, b) => a - b);
}

export type LinePrefix = 'h1' | 'h2' | 'bullet' | 'numbered' | 'quote';

const PREFIX_TEXT: Record<LinePrefix, string> = {
  h1: '# ',
  h2: '## ',
  bullet: '- ',
  numbered: '1. ',
  quote: '> ',
};
const BULLET = /^[-*+] (?!\[[ xX]\] )/;
const NUMBERED = /^\d+[.)] /;
const HAS: Record<LinePrefix, RegExp> = {
  h1: /^# /,
  h2: /^## /,
  bullet: BULLET,
  numbered: NUMBERED,
  quote: /^> ?/,
};
const LIST_FAMILY = new RegExp(`${BULLET.source}|${NUMBERED.source}`);
const FAMILY: Record<LinePrefix, RegExp | null> = {
  h1: /^#{1,6} /,
  h2: /^#{1,6} /,
  bullet: LIST_FAMILY,
  numbered: LIST_FAMILY,
  quote: null,
};

export function linePrefix(state: EditorState, prefix: LinePrefix): TransactionSpec {
  let lines = touchedLines(state).map((n) => state.doc.line(n));
  if (lines.length > 1) lines = lines.filter((l) => l.text.trim() !== '');
  const parts = lines.map((line) => {
    const ws = /^\s*/.exec(line.text)![0];
    const rest = line.text.slice(ws.length);
    return { line, start: line.from + ws.length, rest, has: HAS[prefix].exec(rest) };
  });
  const changes: { from: number; to: number; insert?: string }[] = [];
  if (parts.length > 0 && parts.every((p) => p.has)) {
    for (const p of parts) changes.push({ from: p.start, to: p.start + p.has![0].length });
  } else {
    for (const p of parts) {
      if (p.has) continue;
      const family = FAMILY[prefix]?.exec(p.rest);
      changes.push({
        from: p.start,
        to: p.start + (family ? family[0].length : 0),
        insert: PREFIX_TEXT[prefix],
      });
    }
  }
  // A cursor where a prefix goes in lands after it, so typing follows the marker;
  // a selection keeps covering what it covered.
  const set = state.changes(changes);
  const ranges = state.selection.ranges.map((r) => {
    if (!r.empty) return r.map(set);
    const c = changes.find((c) => c.insert && c.from <= r.head && r.head <= c.to);
    return EditorSelection.cursor(c ? set.mapPos(c.from, -1) + c.insert!.length : set.mapPos(r.head, 1));
  });
  return {
    changes: set,
    selection: EditorSelection.create(ranges, state.selection.mainIndex),
    scrollIntoView: true,
    userEvent: 'input.format',
  };
}

export function indent(state: EditorState): TransactionSpec {
  const changes = touchedLines(state).map((n) => ({ from: state.doc.line(n).from, insert: '  ' }));
  return { changes, userEvent: 'input.indent' };
}

export function outdent(state: EditorState): TransactionSpec {
  const changes: ChangeSpec[] = [];
  for (const n of touchedLines(state)) {
    const line = state.doc.line(n);
    const spaces = /^ {1,2}/.exec(line.text);
    if (spaces) changes.push({ from: line.from, to: line.from + spaces[0].length });
  }
  return { changes, userEvent: 'delete.dedent' };
}

// ---------------------------------------------------------------- blocks

function enclosing(state: EditorState, pos: number, name: string): SyntaxNode | null {
  const tree = fullTree(state);
  for (const side of [1, -1] as const) {
    for (let n: SyntaxNode | null = tree.resolveInner(pos, side); n; n = n.parent) {
      if (n.name === name) return n;
    }
  }
  return null;
}

const CLOSING_FENCE = /^\s*(`{3,}|~{3,})\s*$/;

export function codeBlock(state: EditorState): TransactionSpec {
  const doc = state.doc;
  const fenced = enclosing(state, state.selection.main.head, 'FencedCode');
  if (!fenced) {
    const changes: ChangeSpec[] = [];
    for (const r of state.selection.ranges) {
      changes.push({ from: doc.lineAt(r.from).from, insert: '```\n' });
      changes.push({ from: doc.lineAt(r.to).to, insert: '\n```' });
    }
    const set = state.changes(changes);
    const selection = EditorSelection.create(
      state.selection.ranges.map((r) => {
        const from = set.mapPos(r.from, 1);
        const to = r.empty ? from : set.mapPos(r.to, -1);
        return r.anchor <= r.head ? EditorSelection.range(from, to) : EditorSelection.range(to, from);
      }),
      state.selection.mainIndex,
    );
    return { changes: set, selection, userEvent: 'input.format' };
  }
  const first = doc.lineAt(fenced.from);
  const last = doc.lineAt(fenced.to);
  const changes: ChangeSpec[] = [{ from: first.from, to: Math.min(first.to + 1, doc.length) }];
  if (last.number > first.number && CLOSING_FENCE.test(last.text)) {
    changes.push({ from: doc.line(last.number - 1).to, to: last.to });
  }
  return { changes, userEvent: 'delete.format' };
}

export function divider(state: EditorState): TransactionSpec {
  const doc = state.doc;
  return state.changeByRange((r) => {
    const line = doc.lineAt(r.from);
    const before = doc.sliceString(line.from, r.from);
    let insert = '';
    if (before.trim() !== '') insert = '\n\n';
    else if (line.number > 1 && doc.line(line.number - 1).text.trim() !== '') insert = '\n';
    insert += '---\n';
    const endLine = doc.lineAt(r.to);
    if (doc.sliceString(r.to, endLine.to).trim() !== '') insert += '\n';
    return {
      changes: { from: r.from, to: r.to, insert },
      range: EditorSelection.cursor(r.from + insert.length),
    };
  });
}

/** Replaces every selection range with `text` and puts the cursor after it. */
export function insertText(state: EditorState, text: string): TransactionSpec {
  return {
    ...state.changeByRange((r) => ({
      changes: { from: r.from, to: r.to, insert: text },
      range: EditorSelection.cursor(r.from + text.length),
    })),
    scrollIntoView: true,
    userEvent: 'input',
  };
}

/** Inserts a block (pictures, attachment links, drawings) between two line breaks in place of the selection. */
export function insertBlock(state: EditorState, block: string): TransactionSpec {
  return insertText(state, `\n${block}\n`);
}

// ---------------------------------------------------------------- links

export interface LinkAt {
  from: number;
  to: number;
  text: string;
  url: string;
  /** The link's text: from just after "[" to the "]". */
  textFrom: number;
  textTo: number;
}

function linkOf(state: EditorState, node: SyntaxNode): LinkAt | null {
  const marks: SyntaxNode[] = [];
  let url: SyntaxNode | null = null;
  for (let c = node.firstChild; c; c = c.nextSibling) {
    if (c.name === 'LinkMark') marks.push(c);
    else if (c.name === 'URL') url = c;
  }
  if (marks.length < 2 || !url) return null;
  const textFrom = marks[0].to;
  const textTo = marks[1].from;
  return {
    from: node.from,
    to: node.to,
    text: state.doc.sliceString(textFrom, textTo),
    url: state.doc.sliceString(url.from, url.to),
    textFrom,
    textTo,
  };
}

/** The link (with two link marks and an address) around a position, if any. */
export function linkAt(state: EditorState, pos: number, tree: Tree = fullTree(state, pos)): LinkAt | null {
  for (const side of [1, -1] as const) {
    for (let n: SyntaxNode | null = tree.resolveInner(pos, side); n; n = n.parent) {
      if (n.name === 'Link') {
        const link = linkOf(state, n);
        if (link && pos >= link.from && pos <= link.to) return link;
      }
    }
  }
  return null;
}

/** What the link box starts from: the link at the main cursor, or a new one over the selection. */
export function linkBoxTarget(state: EditorState): {
  from: number;
  to: number;
  text: string;
  url: string;
  existing: boolean;
} {
  const main = state.selection.main;
  const link = linkAt(state, main.head);
  if (link && main.from >= link.from && main.to <= link.to) {
    return { from: link.from, to: link.to, text: link.text, url: link.url, existing: true };
  }
  return {
    from: main.from,
    to: main.to,
    text: state.doc.sliceString(main.from, main.to),
    url: '',
    existing: false,
  };
}

/** Writes "[text](address)" over the range (the address already normalised); the cursor goes after it. */
export function setLink(
  _state: EditorState,
  from: number,
  to: number,
  text: string,
  address: string,
): TransactionSpec | null {
  if (address.trim() === '') return null;
  const label = text.trim() || address;
  const insert = `[${label}](${address})`;
  return {
    changes: { from, to, insert },
    selection: EditorSelection.cursor(from + insert.length),
    userEvent: 'input',
    scrollIntoView: true,
  };
}

/** Replaces the link found at the range with its bare text. */
export function removeLink(state: EditorState, from: number): TransactionSpec | null {
  const link = linkAt(state, from);
  if (!link) return null;
  return {
    changes: { from: link.from, to: link.to, insert: link.text },
    selection: EditorSelection.cursor(link.from + link.text.length),
    userEvent: 'delete',
  };
}

// ---------------------------------------------------------------- pasting

const ADDRESS = /^(https?:\/\/|mailto:|xmpp:|www\.)/;
const NO_LINK_OVER = new Set([
  'InlineCode',
  'FencedCode',
  'CodeBlock',
  'CodeText',
  'CodeInfo',
  'HorizontalRule',
  'HTMLBlock',
  'HTMLTag',
  'Link',
  'Comment',
  'CommentBlock',
  'ProcessingInstruction',
  'ProcessingInstructionBlock',
  'Escape',
  'Entity',
  'Image',
  'URL',
  'Autolink',
  'LinkReference',
  'LinkLabel',
  'LinkTitle',
]);

/** Pasting an address over selected plain text makes that text a link; null means paste as plain text. */
export function pasteAddress(state: EditorState, pasted: string): TransactionSpec | null {
  const sel = state.selection.main;
  if (sel.empty || state.selection.ranges.length > 1) return null;
  const text = pasted.trim();
  if (!ADDRESS.test(text) || /\s/.test(text)) return null;
  const address = text.startsWith('www.') ? `https://${text}` : text;
  const { from, to } = sel;
  let fits = true;
  fullTree(state, to).iterate({
    from,
    to,
    enter: (n) => {
      if (!fits) return false;
      if (n.to <= from || n.from >= to) return false;
      if (n.from > from || n.to < to || NO_LINK_OVER.has(n.name) || n.name.endsWith('Mark')) {
        fits = false;
        return false;
      }
      return undefined;
    },
  });
  if (!fits) return null;
  const tail = `](${address})`;
  return {
    changes: [
      { from, insert: '[' },
      { from: to, insert: tail },
    ],
    selection: EditorSelection.cursor(to + 1 + tail.length),
    userEvent: 'input.paste',
    scrollIntoView: true,
  };
}

// ---------------------------------------------------------------- keeping markup whole

const SPANS = new Set(['Link', 'Emphasis', 'StrongEmphasis', 'Strikethrough', 'InlineCode']);

function spanContent(node: SyntaxNode): [number, number] | null {
  if (node.name === 'Link') {
    const marks: SyntaxNode[] = [];
    for (let c = node.firstChild; c; c = c.nextSibling) if (c.name === 'LinkMark') marks.push(c);
    if (marks.length < 2) return null;
    return [marks[0].to, marks[1].from];
  }
  const first = node.firstChild;
  const last = node.lastChild;
  if (!first || !last || first === last || !first.name.endsWith('Mark') || !last.name.endsWith('Mark'))
    return null;
  if (first.from === last.from) return null;
  return [first.to, last.from];
}

/** A range widened over every span whose whole content it covers (markers included). */
export function widenRange(state: EditorState, from: number, to: number): [number, number] {
  if (from >= to) return [from, to];
  const tree = fullTree(state, to);
  for (;;) {
    let changed = false;
    tree.iterate({
      from,
      to,
      enter: (n) => {
        if (!SPANS.has(n.name)) return undefined;
        if (n.to <= from || n.from >= to) return undefined;
        if (n.from >= from && n.to <= to) return undefined;
        const content = spanContent(n.node);
        if (content && content[0] < content[1] && content[0] >= from && content[1] <= to) {
          from = Math.min(from, n.from);
          to = Math.max(to, n.to);
          changed = true;
          return false;
        }
        return undefined;
      },
    });
    if (!changed) return [from, to];
  }
}

interface Change {
  fromA: number;
  toA: number;
  inserted: string;
}

/** The widened version of an edit's changes, or null when nothing widens. */
export function widenChanges(state: EditorState, changes: Change[]): TransactionSpec | null {
  const out: Change[] = [];
  let any = false;
  for (const c of changes) {
    let [from, to] = c.fromA < c.toA ? widenRange(state, c.fromA, c.toA) : [c.fromA, c.toA];
    const prev = out[out.length - 1];
    if ((from !== c.fromA || to !== c.toA) && prev && from < prev.toA) [from, to] = [c.fromA, c.toA];
    if (from !== c.fromA || to !== c.toA) any = true;
    out.push({ fromA: from, toA: to, inserted: c.inserted });
  }
  if (!any) return null;
  const set = state.changes(out.map((c) => ({ from: c.fromA, to: c.toA, insert: c.inserted })));
  const last = out[out.length - 1];
  return {
    changes: set,
    selection: EditorSelection.cursor(set.mapPos(last.fromA, -1) + last.inserted.length),
  };
}

// ---------------------------------------------------------------- Enter

const CLOSING_MARKS = new Set(['EmphasisMark', 'StrikethroughMark', 'CodeMark']);

function pastClosingMarkup(state: EditorState, tree: Tree, pos: number): number {
  for (;;) {
    let moved = pos;
    const link = linkAt(state, pos);
    if (link && pos >= link.textTo && pos < link.to) moved = link.to;
    else {
      const n = tree.resolveInner(pos, 1);
      if (CLOSING_MARKS.has(n.name) && n.from === pos && n.parent && n.parent.lastChild?.from === n.from) {
        const isFirst = n.parent.firstChild?.from === n.from;
        let inCode = false;
        for (let p: SyntaxNode | null = n.parent; p; p = p.parent) if (p.name === 'FencedCode') inCode = true;
        if (!isFirst && !inCode) moved = n.to;
      }
    }
    if (moved === pos) return pos;
    pos = moved;
  }
}

/** Moves each empty cursor past closing markup it stands at; null when none moves. */
export function moveOverClosingMarkup(state: EditorState): TransactionSpec | null {
  const tree = fullTree(state, selectionEnd(state));
  let any = false;
  const ranges = state.selection.ranges.map((r: SelectionRange) => {
    if (!r.empty) return r;
    const to = pastClosingMarkup(state, tree, r.head);
    if (to === r.head) return r;
    any = true;
    return EditorSelection.cursor(to);
  });
  if (!any) return null;
  return { selection: EditorSelection.create(ranges, state.selection.mainIndex) };
}

/** A list item with nothing after its marker (a task box counts as marker). */
const EMPTY_ITEM = /^[\s>]*(?:[-*+]|\d{1,9}[.)])(?: \[[ xX]\])?\s*$/;

const continueLists = insertNewlineContinueMarkupCommand({ nonTightLists: false });

/**
 * Enter's Markdown part: lists and quotes continue with their marker, and an empty
 * item ends its list. Ending a list leaves a blank line under it, so what is typed
 * next is a paragraph of its own in the stored text too, not a lazy continuation of
 * the last item. Null when the cursor is in no list or quote.
 */
export function continueMarkup(state: EditorState): TransactionSpec | null {
  let tr: Transaction | null = null;
  continueLists({ state, dispatch: (t) => (tr = t) });
  if (!tr) return null;
  const done: Transaction = tr;
  const endsList = state.selection.ranges.some(
    (r) => r.empty && EMPTY_ITEM.test(state.doc.lineAt(r.head).text),
  );
  if (!endsList) return done;
  const after = done.state;
  const blanks: ChangeSpec[] = [];
  for (const r of after.selection.ranges) {
    const line = after.doc.lineAt(r.head);
    if (!r.empty || line.text.trim() !== '' || line.number === 1) continue;
    const above = after.doc.line(line.number - 1).text;
    if (above.trim() !== '' && !EMPTY_ITEM.test(above))
      blanks.push({ from: line.from, insert: after.lineBreak });
  }
  if (blanks.length === 0) return done;
  const extra = after.changes(blanks);
  return {
    changes: done.changes.compose(extra),
    selection: after.selection.map(extra, 1),
    scrollIntoView: true,
    userEvent: 'input',
  };
}

// ---------------------------------------------------------------- misc

export function clampOffset(offset: number, length: number): number {
  if (!Number.isFinite(offset)) return 0;
  return Math.max(0, Math.min(Math.round(offset), length));
}

/** The file name without its extension (alt text of a stored picture). */
export function baseName(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}
