// Alt+↑/↓ on the real page: the focused row moves, keeps the focus once the library has
// answered, and the undo bar puts it back where it started after several presses.
import { act, useState } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Checklist, Project } from './types';

vi.mock('../host/markdown', () => ({ renderMarkdown: () => new Promise(() => {}) }));
vi.mock('../host/bridge', () => ({
  hostOs: { platform: 'linux' },
  host: { listen: () => () => {}, call: () => new Promise(() => {}) },
}));

const { ChecklistPage } = await import('./ChecklistPage');
const { LibraryProvider } = await import('../library/context');
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
(globalThis as { ResizeObserver?: unknown }).ResizeObserver ??= class {
  observe() {}
  disconnect() {}
};

const step = (id: string) => ({ id, title: id.toUpperCase(), details: '', resources: [] });
const start: Checklist = {
  id: 'c',
  name: 'Doors',
  description: '',
  resources: [],
  sections: [
    { id: 'A', name: 'Before', collapsed: false, tasks: [step('a1'), step('a2')] },
    { id: 'B', name: 'After', collapsed: false, tasks: [step('b1')] },
  ],
};
const libraryContext = { navigate: () => {}, openDiagram: () => {} } as unknown as Parameters<
  typeof LibraryProvider
>[0]['value'];

/** The page over a library that answers each change at once, as the host does. */
function Live() {
  const [c, setC] = useState(start);
  const project = {
    id: 'p',
    name: 'P',
    checklists: [c],
    docs: [],
    files: [],
    diagrams: [],
    runs: [],
    archive: [],
  } as unknown as Project;
  return (
    <LibraryProvider value={libraryContext}>
      <ChecklistPage
        project={project}
        checklist={c}
        settings={{ stepsOpen: false, pictures: true }}
        toggleTasks={() => {}}
        updateChecklist={async (next) => setC(next)}
        navigate={() => {}}
      />
    </LibraryProvider>
  );
}

let root: Root;
let container: HTMLDivElement;
beforeEach(() => {
  container = document.createElement('div');
  document.body.append(container);
  root = createRoot(container);
  act(() => root.render(<Live />));
});
afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

const order = () =>
  [...container.querySelectorAll('[data-vdl="section"]')].map(
    (s) =>
      `${s.getAttribute('data-id')}:${[...s.querySelectorAll('[data-vdl="step"]')].map((r) => r.getAttribute('data-id')).join(',')}`,
  );
const tickOf = (id: string) =>
  container.querySelector<HTMLInputElement>(`[data-id="${id}"] [data-vdl="step-check"]`)!;
const press = async (key: 'ArrowUp' | 'ArrowDown') =>
  act(async () => {
    document.activeElement!.dispatchEvent(
      new KeyboardEvent('keydown', { key, altKey: true, bubbles: true, cancelable: true }),
    );
  });

describe('reordering by keyboard', () => {
  it('moves the focused step across sections and keeps the focus on it', async () => {
    tickOf('a2').focus();
    await press('ArrowDown');
    expect(order()).toEqual(['A:a1', 'B:a2,b1']);
    expect(document.activeElement).toBe(tickOf('a2'));
    await press('ArrowUp');
    await press('ArrowUp');
    expect(order()).toEqual(['A:a2,a1', 'B:b1']);
    expect(document.activeElement).toBe(tickOf('a2'));
  });

  it('moves a section from its head, and the undo bar puts back where several presses began', async () => {
    container.querySelector<HTMLInputElement>('[data-id="B"] [data-vdl="check-all"]')!.focus();
    await press('ArrowUp');
    expect(order()).toEqual(['B:b1', 'A:a1,a2']);
    tickOf('a1').focus();
    await press('ArrowDown');
    await press('ArrowDown');
    expect(order()).toEqual(['B:b1', 'A:a2,a1']);
    expect(container.querySelector('.vdl-undo-bar')!.textContent).toContain('Moved “A1”.');
    await act(async () =>
      [...container.querySelectorAll('button')].find((b) => b.textContent === 'Undo')!.click(),
    );
    expect(order()).toEqual(['B:b1', 'A:a1,a2']);
  });

  it('leaves keys typed into a field alone', async () => {
    const add = container.querySelector<HTMLInputElement>('input[placeholder^="Add a step to Before"]')!;
    add.focus();
    await press('ArrowUp');
    expect(order()).toEqual(['A:a1,a2', 'B:b1']);
  });
});
