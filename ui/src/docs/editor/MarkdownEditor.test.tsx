import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { EditorView } from '@codemirror/view';
import { mountedPerTest } from '../../testing/mounted';
import { emptyLibraryContext } from '../../testing/libraryContext';

vi.mock('../../host/bridge', () => ({
  host: { listen: () => () => {}, call: () => new Promise(() => {}) },
  hostOs: { platform: 'linux' },
}));

const { MarkdownEditor } = await import('./MarkdownEditor');
const { LibraryProvider } = await import('../../library/context');

const mounted = mountedPerTest();

function show(value: string, onChange: (t: string) => void, extra: Record<string, unknown> = {}) {
  act(() =>
    mounted.root.render(
      <LibraryProvider value={emptyLibraryContext}>
        <MarkdownEditor value={value} onChange={onChange} {...extra} />
      </LibraryProvider>,
    ),
  );
}

function view(): EditorView {
  const dom = mounted.host.querySelector('.cm-editor') as HTMLElement;
  const v = EditorView.findFromDOM(dom);
  if (!v) throw new Error('no editor');
  return v;
}

describe('MarkdownEditor', () => {
  it('hands every change to the owner, and a late echo of an earlier text does not undo newer typing', () => {
    const sent: string[] = [];
    show('', (t) => sent.push(t));
    act(() => view().dispatch({ changes: { from: 0, insert: 'a' }, userEvent: 'input.type' }));
    act(() => view().dispatch({ changes: { from: 1, insert: 'b' }, userEvent: 'input.type' }));
    expect(sent).toEqual(['a', 'ab']);
    // The library answers the first keystroke while the second is on its way.
    show('a', (t) => sent.push(t));
    expect(view().state.doc.toString()).toBe('ab');
    show('ab', (t) => sent.push(t));
    expect(view().state.doc.toString()).toBe('ab');
    expect(sent).toEqual(['a', 'ab']);
  });

  it('with onEdit, hands each change as its part; echoes are known by their text, not their length', () => {
    const parts: unknown[] = [];
    const texts: string[] = [];
    const onEdit = (edit: unknown, text: () => string) => {
      parts.push(edit);
      texts.push(text());
    };
    const onChange = () => {
      throw new Error('onChange is not called when onEdit is given');
    };
    show('a😀c\n\nz', onChange, { onEdit });
    act(() => view().dispatch({ changes: { from: 3, insert: 'b' }, userEvent: 'input.type' }));
    act(() => view().dispatch({ changes: { from: 0, to: 1, insert: 'A' }, userEvent: 'input.type' }));
    expect(parts).toEqual([
      { from: 3, to: 3, insert: 'b', length: 7 },
      { from: 0, to: 1, insert: 'A', length: 8 },
    ]);
    expect(texts).toEqual(['a😀bc\n\nz', 'A😀bc\n\nz']);
    // Another window's text of the pending echoes' length, differing only in its last
    // line, is an outside change.
    show('A😀bc\n\ny', onChange, { onEdit });
    expect(view().state.doc.toString()).toBe('A😀bc\n\ny');
    // The library answers a change while the next is on its way: an echo.
    act(() => view().dispatch({ changes: { from: 8, insert: 'q' }, userEvent: 'input.type' }));
    act(() => view().dispatch({ changes: { from: 9, insert: 'r' }, userEvent: 'input.type' }));
    show('A😀bc\n\nyq', onChange, { onEdit });
    expect(view().state.doc.toString()).toBe('A😀bc\n\nyqr');
    expect(parts).toHaveLength(4);
  });

  it('an outside change replaces the text, keeps the cursor clamped, and is not handed back', () => {
    const sent: string[] = [];
    show('0123456789', (t) => sent.push(t));
    act(() => view().dispatch({ selection: { anchor: 8 } }));
    show('abc', (t) => sent.push(t));
    expect(view().state.doc.toString()).toBe('abc');
    expect(view().state.selection.main.head).toBe(3);
    show('abcdefghijkl', (t) => sent.push(t));
    expect(view().state.selection.main.head).toBe(3);
    expect(sent).toEqual([]);
  });

  it('opens at the initial cursor, clamped to the text', () => {
    show('hello', () => {}, { initialCursor: 99 });
    expect(view().state.selection.main.head).toBe(5);
  });

  it('shows the toolbar with its tooltips, and "Done editing" only when asked', () => {
    const done = vi.fn();
    show('', () => {}, { onDone: done });
    const titles = Array.from(mounted.host.querySelectorAll('.vdl-editor-tool')).map((b) =>
      b.getAttribute('title'),
    );
    expect(titles).toEqual([
      'Bold (Ctrl+B)',
      'Italic (Ctrl+I)',
      'Strikethrough',
      'Code, inline (Ctrl+E)',
      "Heading — folds, and is listed in a doc's Contents",
      'Subheading — stays open, under its heading',
      'Bullet list',
      'Indent (sub-bullet)',
      'Outdent',
      'Numbered list',
      'Quote',
      'Code block',
      'Divider',
      'Web link',
      'Link to a checklist or doc',
      'Insert an image (copied into the project)',
      'Draw a diagram, or place one you already have',
      'See the Markdown that is really written',
    ]);
    const button = Array.from(mounted.host.querySelectorAll('button')).find(
      (b) => b.textContent === 'Done editing',
    );
    act(() => button!.click());
    expect(done).toHaveBeenCalledOnce();
  });

  it('a toolbar button acts on the selection: Bold over a word', () => {
    const sent: string[] = [];
    show('one two', (t) => sent.push(t));
    act(() => view().dispatch({ selection: { anchor: 4, head: 7 } }));
    const bold = mounted.host.querySelector('[title="Bold (Ctrl+B)"]') as HTMLButtonElement;
    act(() => bold.click());
    expect(sent.at(-1)).toBe('one **two**');
  });

  it('in rich mode, deleting the visible text of a link removes the whole link; source mode deletes only the text', () => {
    const sent: string[] = [];
    show('see [docs](https://x.y) now', (t) => sent.push(t));
    act(() => view().dispatch({ changes: { from: 5, to: 9 }, userEvent: 'delete.backward' }));
    expect(view().state.doc.toString()).toBe('see  now');
    const markdown = mounted.host.querySelector(
      '[title="See the Markdown that is really written"]',
    ) as HTMLButtonElement;
    act(() => markdown.click());
    act(() => view().dispatch({ changes: { from: 0, to: 8, insert: 'a [b](c)' } }));
    act(() => view().dispatch({ changes: { from: 3, to: 4 }, userEvent: 'delete.backward' }));
    expect(view().state.doc.toString()).toBe('a [](c)');
  });
});
