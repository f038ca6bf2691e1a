// The doc page's typing against a library that answers late or refuses: each key goes
// as the part it changed, and nothing typed is lost when a change is refused or a whole
// doc is sent while keys are on their way.
import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';
import type { TextEdit } from '../library/ops';
import type { Doc } from '../library/types';
import { mountedPerTest } from '../testing/mounted';
import { emptyLibraryContext } from '../testing/libraryContext';

vi.mock('../host/markdown', () => ({ renderMarkdown: () => new Promise(() => {}) }));
vi.mock('../host/bridge', () => ({
  hostOs: { platform: 'linux' },
  host: { listen: () => () => {}, call: () => new Promise(() => {}) },
}));

const { DocPage } = await import('./DocPage');
const { LibraryProvider } = await import('../library/context');
const { EditorView } = await import('@codemirror/view');

(globalThis as { ResizeObserver?: unknown }).ResizeObserver ??= class {
  observe() {}
  disconnect() {}
};

const doc: Doc = { id: 'd', name: 'Notes', body: 'ab', resources: [] } as unknown as Doc;

const mounted = mountedPerTest();

function setup() {
  const edits: { edit: TextEdit; settle: (ok: boolean) => void }[] = [];
  const updates: Doc[] = [];
  const editDocText = (edit: TextEdit) =>
    new Promise<unknown>((resolve, reject) =>
      edits.push({ edit, settle: (ok) => (ok ? resolve(null) : reject(new Error('refused'))) }),
    );
  const updateDoc = (d: Doc) => updates.push(d);
  act(() =>
    mounted.root.render(
      <LibraryProvider value={emptyLibraryContext}>
        <DocPage doc={doc} updateDoc={updateDoc} editDocText={editDocText} pictures />
      </LibraryProvider>,
    ),
  );
  act(() => (mounted.host.querySelector('[aria-label="Edit this page"]') as HTMLElement).click());
  const view = EditorView.findFromDOM(mounted.host.querySelector('.cm-editor') as HTMLElement)!;
  const type = (at: number, text: string) =>
    act(() => view.dispatch({ changes: { from: at, insert: text }, userEvent: 'input.type' }));
  return { edits, updates, type };
}

describe('DocPage typing', () => {
  it('sends each key as the part it changed, never the whole doc', () => {
    const { edits, updates, type } = setup();
    type(2, 'c');
    type(3, 'd');
    expect(edits.map((e) => e.edit)).toEqual([
      { from: 2, to: 2, insert: 'c', length: 2 },
      { from: 3, to: 3, insert: 'd', length: 3 },
    ]);
    expect(updates).toEqual([]);
  });

  it('a refused change is followed by the editor’s whole text as it is now', async () => {
    const { edits, updates, type } = setup();
    type(2, 'c');
    type(3, 'd');
    await act(async () => edits[0].settle(false));
    expect(updates.map((d) => d.body)).toEqual(['abcd']);
    expect(updates[0].id).toBe('d');
  });

  it('a rename while keys are on their way carries the typed text', () => {
    const { edits, updates, type } = setup();
    type(2, 'c');
    // Rename through the title field: open it, change the name, commit with Enter.
    const title = mounted.host.querySelector('[data-vdl="title"]') as HTMLElement;
    act(() => (title.querySelector('button, [role="button"]') as HTMLElement).click());
    const field = mounted.host.querySelector('input[aria-label="Doc name"]') as HTMLInputElement;
    act(() => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(field, 'Plan');
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
    act(() => field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    expect(updates.map((d) => [d.name, d.body])).toEqual([['Plan', 'abc']]);
    expect(edits).toHaveLength(1);
  });
});
