// The AI import dialog against a scripted host: the create button's states, the error
// line that keeps the pasted text and clears on an edit, the landing (files kept), a
// landing that fails (files discarded), and the copy fallback.
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const calls: { op: string; args: unknown }[] = [];
let answerReply: () => Promise<unknown> = () => Promise.resolve(null);
vi.mock('../../../host/bridge', () => ({
  hostOs: { platform: 'linux' },
  host: {
    listen: () => () => {},
    call: (op: string, args: unknown) => {
      calls.push({ op, args });
      if (op === 'imports.prompt')
        return Promise.resolve({ text: 'THE PROMPT', fileName: 'vandrel-doc-prompt.txt' });
      if (op === 'imports.answer') return answerReply();
      return Promise.resolve(null);
    },
  },
}));

const { AiImportDialog } = await import('./AiImportDialog');
const { copyText } = await import('./copyText');
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let container: HTMLDivElement;
beforeEach(() => {
  calls.length = 0;
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
});
afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

const flush = () => act(() => new Promise((r) => setTimeout(r, 0)));
const button = (label: string) =>
  [...document.querySelectorAll('button')].find((b) => b.textContent === label) as HTMLButtonElement;
const field = () => document.querySelector('textarea') as HTMLTextAreaElement;
function paste(text: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!;
  act(() => {
    setter.call(field(), text);
    field().dispatchEvent(new Event('input', { bubbles: true }));
  });
}

function open(variant: 'checklist' | 'doc', addImportedItem = vi.fn(() => Promise.resolve())) {
  const done = vi.fn();
  act(() =>
    root.render(
      <AiImportDialog
        variant={variant}
        ops={{ addImportedItem } as never}
        onClose={() => {}}
        onDone={done}
      />,
    ),
  );
  return { addImportedItem, done };
}

describe('the AI import dialog', () => {
  it('names its variant and enables Create only once something is pasted', async () => {
    open('doc');
    await flush();
    expect(document.querySelector('h2')?.textContent).toBe('Import a reference doc');
    expect(field().placeholder).toContain('"itemKind": "doc"');
    expect(button('Create doc').disabled).toBe(true);
    paste('   ');
    expect(button('Create doc').disabled).toBe(true);
    paste('{"name": "x"}');
    expect(button('Create doc').disabled).toBe(false);
  });

  it('shows a failure under the field, keeps the text, and clears the line on an edit', async () => {
    answerReply = () => Promise.reject(new Error("Couldn't find any JSON in what you pasted."));
    const { addImportedItem } = open('checklist');
    paste('no json here');
    await act(async () => button('Create checklist').click());
    await flush();
    expect(document.querySelector('[role=alert]')?.textContent).toBe(
      "Couldn't find any JSON in what you pasted.",
    );
    expect(field().value).toBe('no json here');
    expect(addImportedItem).not.toHaveBeenCalled();
    paste('no json here!');
    expect(document.querySelector('[role=alert]')).toBeNull();
  });

  it('reads “Importing…” while the host reads, then lands the item and keeps its files', async () => {
    let finish: (v: unknown) => void = () => {};
    answerReply = () => new Promise((r) => (finish = r));
    const { addImportedItem, done } = open('checklist');
    paste('{"name": "A", "tasks": []}');
    act(() => button('Create checklist').click());
    expect(button('Importing…').disabled).toBe(true);
    expect(button('Cancel').disabled).toBe(true);
    await act(async () => finish({ kind: 'checklist', token: 7, item: { id: 'n', name: 'A' } }));
    await flush();
    expect(addImportedItem).toHaveBeenCalledWith('checklist', { id: 'n', name: 'A' });
    expect(calls.find((c) => c.op === 'imports.keep')?.args).toEqual({ token: 7 });
    expect(done).toHaveBeenCalled();
  });

  it('takes the files away again when the library refuses the item', async () => {
    answerReply = () => Promise.resolve({ kind: 'doc', token: 9, item: { id: 'n', name: 'D' } });
    const { done } = open(
      'doc',
      vi.fn(() => Promise.reject(new Error('The library is not loaded'))),
    );
    paste('{"itemKind": "doc", "name": "D"}');
    await act(async () => button('Create doc').click());
    await flush();
    expect(calls.find((c) => c.op === 'imports.discard')?.args).toEqual({ token: 9 });
    expect(calls.some((c) => c.op === 'imports.keep')).toBe(false);
    expect(document.querySelector('[role=alert]')?.textContent).toBe('The library is not loaded');
    expect(done).not.toHaveBeenCalled();
  });
});

describe('copying the prompt', () => {
  it('falls back to the copy command when the clipboard refuses', async () => {
    const writeText = vi.fn(() => Promise.reject(new Error('denied')));
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const exec = vi.fn(() => true);
    (document as { execCommand?: unknown }).execCommand = exec;
    expect(await copyText('hello')).toBe(true);
    expect(exec).toHaveBeenCalledWith('copy');
    expect(document.querySelectorAll('textarea')).toHaveLength(0);
    exec.mockReturnValue(false);
    expect(await copyText('hello')).toBe(false);
  });
});
