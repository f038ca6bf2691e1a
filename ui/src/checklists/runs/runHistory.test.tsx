// Run history on the checklist page: Start a new run asks first, naming the ticks; Past
// runs lists the engine's runs; a past run shows read-only with its own ticks and a way
// back; deleting asks and sends the run's id.
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { RunSummary } from '../../host/runs';
import type { Checklist, Project, Run } from '../types';

vi.mock('../../host/markdown', () => ({ renderMarkdown: () => new Promise(() => {}) }));
const asked: { text: string; ok?: string }[] = [];
const answers: string[] = [];
vi.mock('../../host/bridge', () => ({
  hostOs: { platform: 'linux' },
  host: {
    listen: () => () => {},
    call: (op: string, args: { text: string; buttons?: { ok?: string } }) => {
      if (op !== 'dialog.message') return new Promise(() => {});
      asked.push({ text: args.text, ok: args.buttons?.ok });
      return Promise.resolve(answers.shift() ?? 'Cancel');
    },
  },
}));

const { ChecklistPage } = await import('../ChecklistPage');
const { LibraryProvider } = await import('../../library/context');
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
(globalThis as { ResizeObserver?: unknown }).ResizeObserver ??= class {
  observe() {}
  disconnect() {}
};

const step = (id: string, title: string) => ({ id, title, details: '', resources: [] });
const checklist: Checklist = {
  id: 'c',
  name: 'Doors',
  description: '',
  resources: [],
  sections: [{ id: 's', name: '', collapsed: false, tasks: [step('t1', 'Unlock'), step('t2', 'Lights')] }],
};
const runs: Run[] = [
  { id: 'r1', checklistId: 'c', startedAt: '2026-01-15T09:00:00Z', done: ['t2', 'gone'] },
  { id: 'r2', checklistId: 'c', startedAt: '2026-02-01T09:00:00Z', done: ['t1'] },
];
// What the engine answers: newest first, counting only steps that still exist.
const history: RunSummary[] = [
  { id: 'r2', startedAt: runs[1].startedAt, done: 1, total: 2 },
  { id: 'r1', startedAt: runs[0].startedAt, done: 1, total: 2 },
];
const libraryContext = { navigate: () => {}, openDiagram: () => {} } as unknown as Parameters<
  typeof LibraryProvider
>[0]['value'];

let root: Root;
let container: HTMLDivElement;
let calls: string[];
beforeEach(() => {
  container = document.createElement('div');
  document.body.append(container);
  root = createRoot(container);
  calls = [];
  asked.length = 0;
  answers.length = 0;
});
afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

async function show(projectRuns: Run[] = runs, list: RunSummary[] = history) {
  const project = {
    id: 'p',
    name: 'P',
    checklists: [checklist],
    docs: [],
    files: [],
    diagrams: [],
    runs: projectRuns,
    archive: [],
  } as unknown as Project;
  await act(async () =>
    root.render(
      <LibraryProvider value={libraryContext}>
        <ChecklistPage
          project={project}
          checklist={checklist}
          settings={{ stepsOpen: false, pictures: true }}
          toggleTasks={(ids, d) => void calls.push(`toggle ${ids.join(',')} ${d}`)}
          updateChecklist={() => {}}
          navigate={() => {}}
          runs={{
            history: () => Promise.resolve(list),
            start: () => void calls.push('start'),
            remove: (id) => void calls.push(`remove ${id}`),
          }}
        />
      </LibraryProvider>,
    ),
  );
}
const button = (text: string | RegExp) =>
  [...container.querySelectorAll('button')].find((b) =>
    typeof text === 'string'
      ? b.textContent?.trim() === text
      : text.test(b.textContent ?? '') || text.test(b.getAttribute('aria-label') ?? ''),
  ) as HTMLButtonElement | undefined;
const click = (b: HTMLElement | undefined) => act(async () => b!.click());

describe('starting a new run', () => {
  it('asks first, naming the ticks the current run holds, and starts only on yes', async () => {
    await show();
    await click(button('Start a new run'));
    expect(asked[0].text).toContain('holds 1 tick.');
    expect(calls).toEqual([]);
    answers.push('Start a new run');
    await click(button('Start a new run'));
    expect(calls).toEqual(['start']);
  });

  it('is not offered while the current run holds no tick', async () => {
    const empty = { id: 'r3', checklistId: 'c', startedAt: '2026-03-01T09:00:00Z', done: ['gone'] };
    await show([...runs, empty], [{ id: 'r3', startedAt: empty.startedAt, done: 0, total: 2 }, ...history]);
    expect(button('Start a new run')).toBeUndefined();
    expect(button(/^Past runs/)?.textContent).toBe('Past runs (2)');
  });
});

describe('past runs', () => {
  it('lists the runs newest first with the engine’s counts', async () => {
    await show();
    await click(button(/^Past runs/));
    const rows = [...container.querySelectorAll('.vdl-run')].map((r) => r.textContent);
    expect(rows).toHaveLength(2);
    expect(rows[0]).toBe('Current run1 of 2');
    expect(rows[1]).toMatch(/2026.*1 of 2$/);
  });

  it('shows a past run read-only with its own ticks, then goes back to the current run', async () => {
    await show();
    await click(button(/^Past runs/));
    await click(container.querySelector<HTMLButtonElement>('[data-run="r1"] .vdl-run-open')!);
    const past = container.querySelector('[data-vdl="past-run"]')!;
    const ticked = [...past.querySelectorAll('[data-task-id]')].map(
      (li) => `${li.getAttribute('data-task-id')}:${li.hasAttribute('data-done')}`,
    );
    expect(ticked).toEqual(['t1:false', 't2:true']);
    expect(past.querySelector('input, [contenteditable]')).toBeNull();
    // The editable rows are out of sight and Start a new run is not offered meanwhile.
    expect(container.querySelector('.vdl-checklist-page')!.classList).toContain('vdl-past-run-shown');
    expect(button('Start a new run')).toBeUndefined();
    await click(button('Back to the current run'));
    expect(container.querySelector('[data-vdl="past-run"]')).toBeNull();
    expect(button('Start a new run')).toBeDefined();
  });

  it('deletes a past run after asking; the current run has no delete', async () => {
    await show();
    await click(button(/^Past runs/));
    expect(container.querySelector('[data-run="r2"] [aria-label^="Delete"]')).toBeNull();
    answers.push('Delete run');
    await click(container.querySelector<HTMLButtonElement>('[data-run="r1"] [aria-label^="Delete"]')!);
    expect(asked[0].text).toContain('Recently deleted');
    expect(calls).toEqual(['remove r1']);
  });
});
