// The exported checklist page and the in-app page are built from the same blocks: the
// data-vdl marks of both, in document order, must not drift apart.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { describe, expect, it, vi } from 'vitest';

vi.mock('../host/markdown', () => ({
  renderMarkdown: (requests: { text: string }[]) => Promise.resolve(requests.map((r) => [['p', r.text]])),
}));
vi.mock('../host/bridge', () => ({
  hostOs: { platform: 'linux' },
  host: { listen: () => () => {}, call: () => new Promise(() => {}) },
}));

const { ChecklistPage } = await import('../checklists/ChecklistPage');
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
// jsdom measures nothing; the page's head observer only needs to exist.
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
} as unknown as typeof ResizeObserver;

// Run from the repository (CTest and npx both start there) or from ui/.
const cli =
  process.env.VANDREL_CLI ??
  [join(process.cwd(), 'build/bin/vandrel-cli'), join(process.cwd(), '../build/bin/vandrel-cli')].find(
    existsSync,
  ) ??
  '';

const web = { id: 'r1', label: 'Site', kind: 'web', target: 'https://example.com' };
const checklists = [
  {
    id: 'c1',
    name: 'Sound check',
    description: 'Start early.',
    resources: [web],
    sections: [
      {
        id: 's1',
        name: 'Doors',
        collapsed: false,
        tasks: [
          {
            id: 't1',
            title: 'Unlock',
            details: 'Key. ![plan](data:image/png;base64,AA==)',
            resources: [web],
          },
          { id: 't2', title: 'Lights', details: '', resources: [] },
        ],
      },
      { id: 's2', name: 'Empty', collapsed: true, tasks: [] },
    ],
  },
  {
    id: 'c2',
    name: 'One plain list',
    sections: [{ id: 's3', name: '', tasks: [{ id: 't3', title: 'Only', details: 'Why.', resources: [] }] }],
  },
];

// Marks in document order with the ids they carry.
function marks(root: Element): string[] {
  return [...root.querySelectorAll('[data-vdl]')].map((e) => {
    const id = e.getAttribute('data-id');
    return id ? `${e.getAttribute('data-vdl')}#${id}` : (e.getAttribute('data-vdl') ?? '');
  });
}

describe('exported checklist blocks', () => {
  it.skipIf(!existsSync(cli)).each(checklists.map((c) => [c.id, c] as const))(
    'checklist %s has the data-vdl marks of the in-app page',
    async (_id, checklist) => {
      const project = { id: 'p', name: 'P', checklists: [checklist], docs: [], runs: [] };
      const dir = mkdtempSync(join(tmpdir(), 'vandrel-blocks-'));
      const file = join(dir, 'library.json');
      writeFileSync(file, JSON.stringify({ projects: [project], activeProjectId: 'p' }));
      const html = execFileSync(cli, ['export-page', '--checklist', checklist.id, file, dir]).toString();
      const exported = new DOMParser().parseFromString(html, 'text/html');
      const staticRoot = exported.querySelector('[data-vdl="checklist"]')!;
      // The kicker line belongs to the static page only.
      const staticMarks = marks(staticRoot).filter((m) => m !== 'kicker');

      const container = document.createElement('div');
      document.body.append(container);
      const root = createRoot(container);
      await act(async () =>
        root.render(
          <ChecklistPage
            project={project as never}
            checklist={checklist as never}
            settings={{ stepsOpen: true, pictures: true }}
            toggleTasks={() => undefined}
            updateChecklist={() => undefined}
            navigate={() => undefined}
          />,
        ),
      );
      expect(staticMarks).toEqual(marks(container));
      act(() => root.unmount());
      container.remove();
    },
  );
});
