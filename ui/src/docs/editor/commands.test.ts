import { EditorSelection, EditorState, type TransactionSpec } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import {
  clampOffset,
  codeBlock,
  continueMarkup,
  divider,
  indent,
  linkBoxTarget,
  linePrefix,
  moveOverClosingMarkup,
  outdent,
  pasteAddress,
  removeLink,
  setLink,
  toggleInline,
  widenChanges,
  type InlineKind,
  type LinePrefix,
} from './commands';
import { markdownSupport } from './language';

// Texts mark the selection: "|" is a cursor, "⟨…⟩" a selected range (anchor at ⟨).
function at(marked: string): EditorState {
  const ranges = [];
  let doc = '';
  let anchor = -1;
  for (const ch of marked) {
    if (ch === '|') ranges.push(EditorSelection.cursor(doc.length));
    else if (ch === '⟨') anchor = doc.length;
    else if (ch === '⟩') ranges.push(EditorSelection.range(anchor, doc.length));
    else doc += ch;
  }
  return EditorState.create({
    doc,
    selection: EditorSelection.create(ranges.length ? ranges : [EditorSelection.cursor(0)]),
    extensions: [markdownSupport, EditorState.allowMultipleSelections.of(true)],
  });
}

function show(state: EditorState): string {
  const doc = state.doc.toString();
  const marks: [number, string][] = [];
  for (const r of state.selection.ranges) {
    if (r.empty) marks.push([r.head, '|']);
    else marks.push([r.from, '⟨'], [r.to, '⟩']);
  }
  marks.sort((a, b) => b[0] - a[0] || (a[1] === '⟨' ? -1 : 1));
  let out = doc;
  for (const [pos, m] of marks) out = out.slice(0, pos) + m + out.slice(pos);
  return out;
}

function run(marked: string, command: (s: EditorState) => TransactionSpec | null): string {
  const state = at(marked);
  const spec = command(state);
  return spec ? show(state.update(spec).state) : show(state);
}

describe('inline toggles', () => {
  const cases: [InlineKind, string, string][] = [
    ['bold', 'a | b', 'a **|** b'],
    ['bold', 'a **wo|rd** b', 'a wo|rd b'],
    ['bold', 'a ⟨word⟩ b', 'a **⟨word⟩** b'],
    ['bold', 'a **⟨word⟩** b', 'a ⟨word⟩ b'],
    ['bold', 'a ⟨**word**⟩ b', 'a ⟨word⟩ b'],
    ['italic', 'a ⟨**word**⟩ b', 'a ⟨*word*⟩ b'],
    ['italic', '*it|alic*', 'it|alic'],
    ['italic', '**bo|ld**', '**bo*|*ld**'],
    ['strike', 'x ⟨gone⟩', 'x ~~⟨gone⟩~~'],
    ['strike', 'x ~~go|ne~~ y', 'x go|ne y'],
    ['code', 'call ⟨f()⟩', 'call `⟨f()⟩`'],
    ['code', 'call `f|()`', 'call f|()'],
    // Two cursors in the same word remove its markers once.
    ['bold', '**a|b|c**', 'a|b|c'],
    // A cursor on the opening markers stays before the text.
    ['bold', 'x |**bold** y', 'x |bold y'],
  ];
  it.each(cases)('%s on %j gives %j', (kind, before, after) => {
    expect(run(before, (s) => toggleInline(s, kind))).toBe(after);
  });
});

describe('line prefixes', () => {
  const cases: [LinePrefix, string, string][] = [
    ['bullet', 'on|e', '- on|e'],
    ['bullet', '⟨- one\ntwo⟩', '⟨- one\n- two⟩'],
    ['bullet', '⟨- one\n- two⟩', '⟨one\ntwo⟩'],
    ['bullet', '⟨one\n\ntwo⟩', '- ⟨one\n\n- two⟩'],
    ['bullet', '  * ne|sted', '  ne|sted'],
    ['bullet', '- [ ] ta|sk', '- - [ ] ta|sk'],
    ['numbered', '⟨- one\n* two⟩', '⟨1. one\n1. two⟩'],
    ['numbered', '⟨3) one\n12. two⟩', '⟨one\ntwo⟩'],
    ['bullet', '1. it|em', '- it|em'],
    ['h1', '## Ti|tle', '# Ti|tle'],
    ['h1', '# Ti|tle', 'Ti|tle'],
    ['h2', '###### Ti|tle', '## Ti|tle'],
    ['quote', '>quo|ted', 'quo|ted'],
    ['quote', '⟨a\n> b⟩', '> ⟨a\n> b⟩'],
    ['quote', 'a|\nb|', '> a|\n> b|'],
    // On an empty line, or at a line's start, the cursor lands after the new marker.
    ['bullet', '|', '- |'],
    ['numbered', 'a\n|', 'a\n1. |'],
    ['h1', '|', '# |'],
    ['h2', '|', '## |'],
    ['quote', '|', '> |'],
    ['bullet', '|1. item', '- |item'],
    ['h1', '  |', '  # |'],
  ];
  it.each(cases)('%s on %j gives %j', (kind, before, after) => {
    expect(run(before, (s) => linePrefix(s, kind))).toBe(after);
  });
});

describe('indent and outdent', () => {
  it.each([
    ['- a|\n- b', (s: EditorState) => indent(s), '  - a|\n- b'],
    ['⟨- a\n- b⟩', (s: EditorState) => indent(s), '  ⟨- a\n  - b⟩'],
    ['   - a|', (s: EditorState) => outdent(s), ' - a|'],
    [' - a|', (s: EditorState) => outdent(s), '- a|'],
    ['\t- a|', (s: EditorState) => outdent(s), '\t- a|'],
  ])('%j', (before, command, after) => {
    expect(run(before, command)).toBe(after);
  });
});

describe('code block', () => {
  it.each([
    ['let |x', '```\nlet |x\n```'],
    ['⟨a\nb⟩', '```\n⟨a\nb⟩\n```'],
    ['before\n```js\nco|de\n```\nafter', 'before\nco|de\nafter'],
    // An unclosed block loses only its opening fence.
    ['```\nco|de', 'co|de'],
    ['~~~\nco|de\n~~~', 'co|de'],
  ])('%j gives %j', (before, after) => {
    expect(run(before, codeBlock)).toBe(after);
  });
});

describe('divider', () => {
  it.each([
    ['hello |world', 'hello \n\n---\n\n|world'],
    ['|', '---\n|'],
    ['text\n|', 'text\n\n---\n|'],
    ['text\n\n|', 'text\n\n---\n|'],
    ['ab⟨cd⟩ef', 'ab\n\n---\n\n|ef'],
  ])('%j gives %j', (before, after) => {
    expect(run(before, divider)).toBe(after);
  });
});

describe('pasting an address', () => {
  it.each([
    ['see ⟨site⟩ now', 'www.example.org', 'see [site](https://www.example.org)| now'],
    ['see ⟨site⟩ now', 'https://a.b/c', 'see [site](https://a.b/c)| now'],
    ['⟨mail⟩', 'mailto:x@y.z', '[mail](mailto:x@y.z)|'],
    ['see ⟨site⟩ now', 'ftp://x', null],
    ['see ⟨site⟩ now', 'just text', null],
    ['see |site now', 'https://a.b', null],
    // Part of a bold span: plain text.
    ['a ⟨b **c⟩ d** e', 'https://a.b', null],
    // The whole text of a bold span can become a link inside it.
    ['a **⟨bold⟩** e', 'https://a.b', 'a **[bold](https://a.b)|** e'],
    ['`⟨code⟩`', 'https://a.b', null],
    ['[⟨text⟩](x)', 'https://a.b', null],
  ])('%j with %j', (before, pasted, after) => {
    const state = at(before);
    const spec = pasteAddress(state, pasted);
    expect(spec ? show(state.update(spec).state) : null).toBe(after);
  });
});

describe('keeping markup whole', () => {
  // Replaces the selection as typing or deleting does, then widens.
  function typeOver(marked: string, text: string): string {
    const state = at(marked);
    const r = state.selection.main;
    const spec = widenChanges(state, [{ fromA: r.from, toA: r.to, inserted: text }]);
    return show(
      state.update(
        spec ?? {
          changes: { from: r.from, to: r.to, insert: text },
          selection: { anchor: r.from + text.length },
        },
      ).state,
    );
  }
  it.each([
    ['see [⟨docs⟩](https://x.y) now', '', 'see | now'],
    ['a **⟨bold⟩** b', 'X', 'a X| b'],
    ['a ⟨**bold** and *it⟩*', '', 'a |'],
    ['a *⟨it⟩alic*', 'X', 'a *X|alic*'],
    ['a ~~⟨x⟩~~ `⟨y⟩`', '', 'a | `y`'],
  ])('%j typed over with %j', (before, text, after) => {
    expect(typeOver(before, text)).toBe(after);
  });
});

describe('Enter moves past closing markup', () => {
  it.each([
    ['**bold|**', '**bold**|'],
    ['*a **b|***', '*a **b***|'],
    ['[text|](https://x)', '[text](https://x)|'],
    ['[te|xt](https://x)', null],
    ['`co|de`', null],
    ['`code|`', '`code`|'],
    ['plain|', null],
    ['```\n**x|**\n```', null],
  ])('%j', (before, after) => {
    const state = at(before);
    const spec = moveOverClosingMarkup(state);
    expect(spec ? show(state.update(spec).state) : null).toBe(after);
  });
});

describe('Enter in lists and quotes', () => {
  // Each case presses Enter once; an empty item ends its list with a blank line under it,
  // so a paragraph typed next stays apart from the last item in the stored text.
  it.each([
    ['- cups|', '- cups\n- |'],
    ['- cups\n- plates\n- |', '- cups\n- plates\n\n|'],
    ['- cups\n- |', '- cups\n\n|'],
    ['1. one\n2. |', '1. one\n\n|'],
    ['- [ ] pack\n- [ ] |', '- [ ] pack\n\n|'],
    ['- a\n  - b\n  - |', '- a\n  - b\n- |'],
    ['- |', '|'],
    ['> quoted|', '> quoted\n> |'],
    ['plain|', null],
  ])('%j', (before, after) => {
    const state = at(before);
    const spec = continueMarkup(state);
    expect(spec ? show(state.update(spec).state) : null).toBe(after);
  });

  it('two Enters at the end of a list, then text, store a paragraph of its own', () => {
    let state = at('- cups\n- plates|');
    state = state.update(continueMarkup(state)!).state;
    state = state.update(continueMarkup(state)!).state;
    state = state.update(state.replaceSelection('Keep receipts.')).state;
    expect(state.doc.toString()).toBe('- cups\n- plates\n\nKeep receipts.');
  });
});

describe('links', () => {
  it('the box edits the link around the cursor, or makes one over the selection', () => {
    expect(linkBoxTarget(at('x [te|xt](https://a.b) y'))).toEqual({
      from: 2,
      to: 21,
      text: 'text',
      url: 'https://a.b',
      existing: true,
    });
    expect(linkBoxTarget(at('x ⟨word⟩ y'))).toEqual({
      from: 2,
      to: 6,
      text: 'word',
      url: '',
      existing: false,
    });
  });
  it('saving writes the trimmed text, or the address when it is blank', () => {
    expect(run('x ⟨word⟩ y', (s) => setLink(s, 2, 6, '  word ', 'https://a.b'))).toBe(
      'x [word](https://a.b)| y',
    );
    expect(run('x | y', (s) => setLink(s, 2, 2, ' ', 'https://a.b'))).toBe('x [https://a.b](https://a.b)| y');
    expect(setLink(at('x'), 0, 0, 'a', '  ')).toBeNull();
  });
  it('removing keeps the bare text', () => {
    expect(run('x [te|xt](https://a.b) y', (s) => removeLink(s, 2))).toBe('x text| y');
  });
});

describe('initial cursor', () => {
  it.each([
    [5, 10, 5],
    [50, 10, 10],
    [-3, 10, 0],
    [Number.NaN, 10, 0],
  ])('%d in a text of %d', (offset, length, expected) => {
    expect(clampOffset(offset, length)).toBe(expected);
  });
});
