// The exported checklist page and the in-app page are built from the same blocks: the
// data-vdl marks of both, in document order, must not drift apart. The engine writes the
// exported page and React the in-app one, and the in-app page is the one source of how
// they look (checklists/icons.tsx, blocks.tsx): every icon the engine draws must be one
// the in-app page draws, attribute for attribute, and the meta row the same element.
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

/** An element as text that does not depend on attribute order, text splits or style spelling. */
function canon(el: Element): string {
  const attrs = [...el.attributes]
    .map((a) => (a.name === 'style' ? `style=${(el as HTMLElement).style.cssText}` : `${a.name}=${a.value}`))
    .sort();
  let text = '';
  const kids: string[] = [];
  const flush = () => {
    if (text) kids.push(JSON.stringify(text));
    text = '';
  };
  for (const n of el.childNodes) {
    if (n.nodeType === Node.TEXT_NODE) text += n.textContent;
    else if (n.nodeType === Node.ELEMENT_NODE) {
      flush();
      kids.push(canon(n as Element));
    }
  }
  flush();
  return `<${el.tagName.toLowerCase()} ${attrs.join(' ')}>${kids.join('')}</>`;
}

const step = (id: string, details = '', resources: unknown[] = []) => ({ id, title: id, details, resources });
const resources = [
  { id: 'r1', label: 'Site', kind: 'web', target: 'https://example.com' },
  { id: 'r2', label: 'Plan', kind: 'file', target: 'attachments/plan.pdf' },
  { id: 'r3', label: '', kind: 'doc', target: 'd1' },
];

function pages(total: number) {
  const tasks = Array.from({ length: total }, (_, i) =>
    step(`t${i}`, i === 0 ? 'Why.' : '', i === 0 ? resources : []),
  );
  const checklist = {
    id: 'c1',
    name: 'Sound check',
    description: '',
    resources: [],
    sections: [
      { id: 's1', name: 'Doors', collapsed: false, tasks },
      { id: 's2', name: 'Later', collapsed: false, tasks: [] },
    ],
  };
  const doc = { id: 'd1', name: 'Guide', body: 'Hi' };
  const project = { id: 'p', name: 'P', checklists: [checklist], docs: [doc], runs: [] };
  const dir = mkdtempSync(join(tmpdir(), 'vandrel-icons-'));
  const file = join(dir, 'library.json');
  writeFileSync(file, JSON.stringify({ projects: [project], activeProjectId: 'p' }));
  const html = execFileSync(cli, ['export-page', '--checklist', 'c1', file, dir]).toString();
  const exported = new DOMParser()
    .parseFromString(html, 'text/html')
    .querySelector('[data-vdl="checklist"]')!;
  return { project, checklist, exported };
}

async function inApp(project: unknown, checklist: unknown, ticked: string[]) {
  const container = document.createElement('div');
  document.body.append(container);
  const root = createRoot(container);
  const run = { id: 'r', checklistId: 'c1', startedAt: '2026-01-01T00:00:00.000Z', done: ticked };
  await act(async () =>
    root.render(
      <ChecklistPage
        project={project as never}
        checklist={checklist as never}
        run={run}
        settings={{ stepsOpen: true, pictures: true }}
        toggleTasks={() => undefined}
        updateChecklist={() => undefined}
        navigate={() => undefined}
      />,
    ),
  );
  return {
    container,
    done: () => {
      act(() => root.unmount());
      container.remove();
    },
  };
}

describe.skipIf(!existsSync(cli))('the exported page draws what the in-app page draws', () => {
  it('every icon of the exported page is an icon of the in-app page', async () => {
    const { project, checklist, exported } = pages(2);
    // One ticked step, so the in-app page draws the tick mark in a step face too.
    const app = await inApp(project, checklist, ['t1']);
    const drawn = new Set([...app.container.querySelectorAll('svg')].map(canon));
    const icons = [...exported.querySelectorAll('svg')].map(canon);
    expect(icons.length).toBeGreaterThan(0);
    for (const icon of icons) expect(drawn, icon).toContain(icon);
    app.done();
  });

  it.each([0, 3, 40, 41, 100])('the meta row of %i steps', async (total) => {
    const { project, checklist, exported } = pages(total);
    const app = await inApp(project, checklist, []);
    const meta = (root: Element) => canon(root.querySelector('[data-vdl="meta"]')!);
    expect(meta(exported)).toBe(meta(app.container));
    app.done();
  });
});
