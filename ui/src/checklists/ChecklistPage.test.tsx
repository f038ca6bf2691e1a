// The page's editing against a library that answers late (or never), as the host's
// does while a change is on its way: nothing typed may be lost.
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Checklist, Project } from './types';
import { emptyLibraryContext } from '../testing/libraryContext';

vi.mock('../host/markdown', () => ({ renderMarkdown: () => new Promise(() => {}) }));
const dialogAnswers: string[] = [];
vi.mock('../host/bridge', () => ({
  hostOs: { platform: 'linux' },
  host: {
    listen: () => () => {},
    call: (op: string) =>
      op === 'dialog.message' ? Promise.resolve(dialogAnswers.shift() ?? 'Cancel') : new Promise(() => {}),
  },
}));

const { ChecklistPage } = await import('./ChecklistPage');
const { LibraryProvider } = await import('../library/context');
const { EditorView } = await import('@codemirror/view');

/** The Markdown editor inside an element, its text, and typing a whole new text into it. */
function editorIn(el: Element) {
  const view = EditorView.findFromDOM(el.querySelector('.cm-editor') as HTMLElement);
  if (!view) throw new Error('no editor');
  return view;
}
const editorText = (el: Element) => editorIn(el).state.doc.toString();
function typeInEditor(el: Element, text: string) {
  const view = editorIn(el);
  act(() => {
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text }, userEvent: 'input.type' });
  });
}
const editorContent = (el: Element) => el.querySelector('.cm-content')!;
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
(globalThis as { ResizeObserver?: unknown }).ResizeObserver ??= class {
  observe() {}
  disconnect() {}
};

const checklist: Checklist = {
  id: 'c',
  name: 'Doors',
  description: '',
  resources: [],
  sections: [
    {
      id: 's1',
      name: 'Before',
      collapsed: false,
      tasks: [{ id: 't1', title: 'Unlock', details: 'Key in **box**', resources: [] }],
    },
    { id: 's2', name: 'After', collapsed: false, tasks: [] },
  ],
};
const project = {
  id: 'p',
  name: 'P',
  checklists: [checklist],
  docs: [],
  files: [],
  diagrams: [],
  runs: [],
  archive: [],
} as Project;

let root: Root;
let container: HTMLDivElement;
let sent: Checklist[];
beforeEach(() => {
  vi.useFakeTimers();
  container = document.createElement('div');
  document.body.append(container);
  root = createRoot(container);
  sent = [];
});
afterEach(() => {
  act(() => root.unmount());
  container.remove();
  vi.useRealTimers();
});

/** Renders the page; `updateChecklist` records each edit and never answers. */
function show(c: Checklist = checklist) {
  act(() =>
    root.render(
      <LibraryProvider value={emptyLibraryContext}>
        <ChecklistPage
          project={{ ...project, checklists: [c] }}
          checklist={c}
          settings={{ stepsOpen: false, pictures: true }}
          toggleTasks={() => {}}
          updateChecklist={(next) => {
            sent.push(next);
            return new Promise(() => {});
          }}
          navigate={() => {}}
        />
      </LibraryProvider>,
    ),
  );
}

const byText = (text: string) =>
  [...container.querySelectorAll('button')].find((b) => b.textContent?.trim() === text) as HTMLButtonElement;

function type(el: HTMLInputElement | HTMLTextAreaElement, value: string) {
  const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), 'value')!.set!;
  act(() => {
    setter.call(el, value);
    el.dispatchEvent(new Event('input', { bubbles: true }));
  });
}
const key = (el: Element, k: string, init: KeyboardEventInit = {}) =>
  act(() => {
    el.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...init }));
  });
const titles = (c: Checklist) => c.sections.map((s) => s.tasks.map((t) => t.title).join(','));

describe('edits while earlier ones are on their way', () => {
  it('each edit builds on the one before it, not on the library’s older value', () => {
    show();
    const add = container.querySelector<HTMLInputElement>('input[placeholder="Add a step to After…"]')!;
    type(add, 'Sweep');
    key(add, 'Enter');
    expect(add.value).toBe('');
    type(add, 'Lock up');
    key(add, 'Enter');
    act(() => byText('+ Add section').click());
    expect(sent.map(titles)).toEqual([
      ['Unlock', 'Sweep'],
      ['Unlock', 'Sweep,Lock up'],
      ['Unlock', 'Sweep,Lock up', ''],
    ]);
    expect(sent[2].sections[2].name).toBe('Section 3');
  });

  it('typing in an explanation sends every keystroke and keeps the text while answers lag', () => {
    show();
    const row = container.querySelector('[data-vdl="step"]')!;
    act(() => row.querySelector<HTMLButtonElement>('button[aria-label="Edit step"]')!.click());
    expect(editorText(row)).toBe('Key in **box**');
    for (const text of ['Key in **box**!', 'Key in **box**!!']) typeInEditor(row, text);
    expect(sent.map((c) => c.sections[0].tasks[0].details)).toEqual(['Key in **box**!', 'Key in **box**!!']);
    // The library's answer to the first keystroke arrives: the newer text stays.
    show(sent[0]);
    expect(editorText(row)).toBe('Key in **box**!!');
    // A change from elsewhere replaces it.
    const other = {
      ...checklist,
      sections: [
        { ...checklist.sections[0], tasks: [{ ...checklist.sections[0].tasks[0], details: 'Changed' }] },
        checklist.sections[1],
      ],
    };
    show(other);
    expect(editorText(row)).toBe('Changed');
  });
});

describe('rename in place', () => {
  it.each([
    ['Enter', '  Doors open  ', 'Doors open'],
    ['Enter', '   ', 'Untitled checklist'],
    ['Escape', 'Nope', null],
  ])('the title: %s after %j', (k, text, expected) => {
    show();
    act(() => container.querySelector<HTMLButtonElement>('[data-vdl="title"] button')!.click());
    const field = container.querySelector<HTMLInputElement>('[data-vdl="title"] input')!;
    expect(field.value).toBe('Doors');
    type(field, text);
    key(field, k);
    expect(sent.map((c) => c.name)).toEqual(expected === null ? [] : [expected]);
    expect(container.querySelector('[data-vdl="title"] input')).toBeNull();
  });

  it('a section stays open and its head does not fold while its name is edited', () => {
    show();
    const head = container.querySelector('[data-vdl="section"] summary')!;
    act(() => byText('Before').click());
    expect(head.getAttribute('title')).toBeNull();
    const field = head.querySelector('input')!;
    key(field, ' ');
    act(() => (head as HTMLElement).click());
    expect(sent).toEqual([]);
  });
});

describe('deleting and undo', () => {
  it('asks before deleting a step with details; the undo bar brings back the checklist as it was', async () => {
    show();
    const row = container.querySelector('[data-vdl="step"]')!;
    act(() => row.querySelector<HTMLButtonElement>('button[aria-label="Edit step"]')!.click());
    dialogAnswers.push('Cancel');
    await act(async () => byText('Delete').click());
    expect(sent).toEqual([]);
    dialogAnswers.push('Delete');
    await act(async () => byText('Delete').click());
    expect(titles(sent[0])).toEqual(['', '']);
    expect(container.querySelector('.vdl-undo-bar')!.textContent).toContain('Deleted “Unlock”.');
    act(() => byText('Undo').click());
    expect(sent[1]).toEqual(checklist);
    expect(container.querySelector('.vdl-undo-bar')).toBeNull();
  });

  it('the offer goes 12 s after the newest deletion', async () => {
    show();
    dialogAnswers.push('Delete 1 step');
    await act(async () =>
      container.querySelector<HTMLButtonElement>('button[aria-label="Delete section"]')!.click(),
    );
    act(() => vi.advanceTimersByTime(8000));
    show(sent[0]);
    dialogAnswers.push('Delete');
    await act(async () =>
      container.querySelectorAll<HTMLButtonElement>('button[aria-label="Delete section"]')[0].click(),
    );
    expect(container.querySelector('.vdl-undo-bar')!.textContent).toContain('Deleted “After”.');
    act(() => vi.advanceTimersByTime(8000));
    expect(container.querySelector('.vdl-undo-bar')).not.toBeNull();
    act(() => vi.advanceTimersByTime(4100));
    expect(container.querySelector('.vdl-undo-bar')).toBeNull();
  });
});

describe('sections', () => {
  it('Unpack is offered for the only section and takes its heading off', () => {
    show();
    expect(byText('Unpack')).toBeUndefined();
    const one = { ...checklist, sections: [checklist.sections[0]] };
    show(one);
    act(() => byText('Unpack').click());
    expect(sent[0].sections).toEqual([{ ...checklist.sections[0], name: '', collapsed: false }]);
    show(sent[0]);
    expect(container.querySelector('.vdl-section-head')).toBeNull();
    expect(container.querySelector('input[placeholder="Add a step…"]')).not.toBeNull();
  });

  it('an unnamed section of a headed checklist offers to be named', () => {
    show({ ...checklist, sections: [{ ...checklist.sections[0], name: '' }, checklist.sections[1]] });
    const name = byText('Name this section');
    expect(name.title).toBe('Click to name this section');
    expect(name.className).toContain('vdl-placeholder');
    expect(container.querySelector('input[placeholder="Add a step to …"]')).not.toBeNull();
  });
});

describe('one "Done editing" per editor', () => {
  /** Opens the first step's editor with a blank link added (and answered by the library). */
  function stepEditorWithBlankLink() {
    show();
    const row = container.querySelector('[data-vdl="step"]')!;
    act(() => row.querySelector<HTMLButtonElement>('button[aria-label="Edit step"]')!.click());
    const inRow = (text: string) =>
      [...row.querySelectorAll('button')].find((b) => b.textContent?.trim() === text) as HTMLButtonElement;
    act(() => inRow('+ Resources').click());
    act(() => inRow('+ Link').click());
    show(sent.at(-1)!); // the library's answer
    expect(sent.at(-1)!.sections[0].tasks[0].resources).toHaveLength(1);
    return { row, inRow };
  }

  // However the step editor closes, its resources are finished with it: the blank link goes.
  it.each<[string, (row: Element, inRow: (t: string) => HTMLButtonElement) => void]>([
    ['its Done editing', (_, inRow) => act(() => inRow('Done editing').click())],
    [
      'Ctrl+Enter in the link',
      (row) => key(row.querySelector('input[placeholder="https://…"]')!, 'Enter', { ctrlKey: true }),
    ],
    ['Ctrl+Enter in the text', (row) => key(editorContent(row), 'Enter', { ctrlKey: true })],
    [
      "the row's edit button",
      (row) =>
        act(() => row.querySelector<HTMLButtonElement>('button[aria-label="Close the editor"]')!.click()),
    ],
  ])('a step editor shows one, and closing it by %s drops the blank link', (_, close) => {
    const { row, inRow } = stepEditorWithBlankLink();
    const dones = [...row.querySelectorAll('button')].filter((b) => b.textContent?.trim() === 'Done editing');
    expect(dones).toHaveLength(1);
    close(row, inRow);
    expect(row.querySelector('.vdl-step-editor')).toBeNull();
    expect(sent.at(-1)!.sections[0].tasks[0].resources).toEqual([]);
  });

  it('closing a step editor with nothing to clean sends nothing', () => {
    show();
    const row = container.querySelector('[data-vdl="step"]')!;
    act(() => row.querySelector<HTMLButtonElement>('button[aria-label="Edit step"]')!.click());
    act(() =>
      [...row.querySelectorAll('button')].find((b) => b.textContent?.trim() === '+ Resources')!.click(),
    );
    key(editorContent(row), 'Enter', { ctrlKey: true });
    expect(row.querySelector('.vdl-step-editor')).toBeNull();
    expect(sent).toEqual([]);
  });

  it("the checklist's own resources keep theirs; Ctrl+Enter there leaves edit mode only", () => {
    show();
    const block = container.querySelector('.vdl-resources-block')!;
    act(() => byText('+ Resources').click());
    act(() => byText('+ Link').click());
    show(sent.at(-1)!);
    expect(byText('Done editing')).toBeDefined();
    key(container.querySelector('input[placeholder="https://…"]')!, 'Enter', { ctrlKey: true });
    expect(sent.at(-1)!.resources).toEqual([]);
    expect(byText('+ Link')).toBeUndefined();
    expect(block.isConnected).toBe(true);
  });
});

describe('Ctrl+Enter', () => {
  it('closes the description editor', () => {
    show();
    act(() => byText('+ Description').click());
    const box = container.querySelector('.vdl-description-editor')!;
    expect(box.querySelector('.cm-placeholder')?.textContent).toBe(
      'An intro or summary for this checklist… (Markdown supported)',
    );
    typeInEditor(box, 'Hello');
    key(editorContent(box), 'Enter', { ctrlKey: true });
    expect(container.querySelector('.vdl-description-editor')).toBeNull();
    expect(sent.at(-1)!.description).toBe('Hello');
  });
});
