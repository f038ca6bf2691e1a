// Damaged and odd store files in the real program: the window comes up whatever the file
// is, and the unreadable-store screen's next steps work.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { startApp } from './harness.mjs';

function dataFolder() {
  const dataHome = mkdtempSync(join(tmpdir(), 'vandrel-e2e-'));
  const dataDir = join(dataHome, 'com.quillfen.vandrel');
  mkdirSync(dataDir, { recursive: true });
  return { dataHome, dataDir };
}

const goodStore = JSON.stringify({
  meta: { projectIds: ['A'], archived: [], activeProjectId: 'A', active: null },
  'project:A': {
    project: {
      id: 'A',
      name: 'Harvest fair',
      checklists: [],
      docs: [],
      files: [],
      diagrams: [],
      runs: [],
      archive: [],
    },
    updatedAt: '2026-12-01T10:00:00.000Z',
  },
});

test('an unreadable store offers its backup, and restoring it sets the bad file aside', async () => {
  const { dataHome, dataDir } = dataFolder();
  writeFileSync(join(dataDir, 'vandrel.json'), '{"meta": {"projectIds": [');
  writeFileSync(join(dataDir, 'vandrel.json.bak'), goodStore);
  const app = await startApp({ dataHome });
  try {
    const page = await app.page('main');
    await page.getByText('The library could not be read').waitFor();
    await page.getByRole('button', { name: 'Open the data folder' }).waitFor();
    await page.getByRole('button', { name: 'Start with an empty library' }).waitFor();
    const restore = page.getByRole('button', { name: /^Restore the backup from \d{4}-\d{2}-\d{2}$/ });
    await restore.waitFor();
    await app.screenshot(page, 'store-unreadable-with-backup');
    await restore.click();
    await page.locator('.vdl-sidebar').waitFor();
    await page.getByText('Harvest fair').first().waitFor();
    const aside = readdirSync(dataDir).filter((n) => n.startsWith('vandrel.json.unreadable-'));
    assert.equal(aside.length, 1);
    assert.equal(readFileSync(join(dataDir, aside[0]), 'utf8'), '{"meta": {"projectIds": [');
  } finally {
    await app.stop();
  }
});

test('a FIFO at the store is refused without blocking, and an empty library can be started', async () => {
  const { dataHome, dataDir } = dataFolder();
  execFileSync('mkfifo', [join(dataDir, 'vandrel.json')]);
  const app = await startApp({ dataHome });
  try {
    const page = await app.page('main');
    await page.getByText('not a regular file').waitFor();
    assert.equal(await page.getByRole('button', { name: /Restore the backup/ }).count(), 0);
    await page.getByRole('button', { name: 'Start with an empty library' }).click();
    await page.locator('.vdl-sidebar').waitFor();
    await page.getByText('My library').first().waitFor();
    await app.screenshot(page, 'store-started-empty');
    assert.ok(readdirSync(dataDir).some((n) => n.startsWith('vandrel.json.unreadable-')));
  } finally {
    await app.stop();
  }
});

test('a library whose index is damaged loads its projects and says so', async () => {
  const { dataHome, dataDir } = dataFolder();
  const store = JSON.parse(goodStore);
  store.meta.projectIds = 'damaged';
  store['project:B'] = { project: 'not a project' };
  writeFileSync(join(dataDir, 'vandrel.json'), JSON.stringify(store));
  const app = await startApp({ dataHome });
  try {
    const page = await app.page('main');
    await page.getByText('Harvest fair').first().waitFor();
    await page.getByText(/order of the projects could not be read/).waitFor();
    await page.getByText(/1 project could not be read/).waitFor();
    await app.screenshot(page, 'store-order-rebuilt');
  } finally {
    await app.stop();
  }
});

test('another project arrives when it is opened, and its changes are kept', async () => {
  const { dataHome, dataDir } = dataFolder();
  const step = (id, title) => ({ id, title, details: '', resources: [] });
  const checklist = (id, name, steps) => ({
    id,
    name,
    description: '',
    resources: [],
    sections: [{ id: `${id}-s`, name: 'Section', collapsed: false, tasks: steps }],
  });
  const store = JSON.parse(goodStore);
  store.meta.projectIds = ['A', 'B'];
  store['project:A'].project.checklists = [checklist('a1', 'Doors', [step('a1-1', 'Unlock')])];
  store['project:B'] = {
    project: {
      ...store['project:A'].project,
      id: 'B',
      name: 'Winter market',
      checklists: [
        checklist('b1', 'Stalls', [step('b1-1', 'Mark the pitches'), step('b1-2', 'Hand out numbers')]),
        checklist('b2', 'Lights', [step('b2-1', 'String the lights')]),
      ],
      docs: [{ id: 'bd', name: 'Contacts', body: 'Call the council.', resources: [] }],
    },
    updatedAt: '2026-12-01T10:00:00.000Z',
  };
  writeFileSync(join(dataDir, 'vandrel.json'), JSON.stringify(store));
  let app = await startApp({ dataHome });
  try {
    let page = await app.page('main');
    await page.locator('.vdl-row-open', { hasText: 'Doors' }).waitFor();
    // The page holds the other project as a summary, yet counts its items.
    const opened = await app.call('main', 'library.open');
    const held = await page.evaluate(async (snapshot) => {
      const lib = await (await fetch(`/${snapshot}`)).json();
      return lib.projects.map((p) => [p.id, p.checklists.length, p.partial ?? false]);
    }, opened.value.snapshot);
    assert.deepEqual(held, [
      ['A', 1, false],
      ['B', 0, true],
    ]);
    await page.reload();
    await page.getByTitle('Switch project').click();
    const menu = page.getByRole('menu', { name: 'Projects' });
    const row = menu.getByRole('menuitem', { name: /Winter market/ });
    assert.equal(await row.locator('.vdl-menu-second').textContent(), '3 items');
    await row.click();
    await page.locator('.vdl-row-open', { hasText: 'Lights' }).waitFor();
    await page.locator('.vdl-row-open', { hasText: 'Stalls' }).click();
    const box = page.locator('[data-vdl="step"][data-id="b1-2"] [data-vdl="step-check"]');
    await box.click();
    await page.waitForFunction(
      () => document.querySelector('[data-vdl="step"][data-id="b1-2"] [data-vdl="step-check"]')?.checked,
    );
    await app.stop({ keepData: true });

    app = await startApp({ dataHome });
    page = await app.page('main');
    // B was the active project at quit, so it is the one held whole now.
    await page.locator('.vdl-row-open', { hasText: 'Stalls' }).waitFor();
    const runs = JSON.parse(readFileSync(join(dataDir, 'vandrel.json'), 'utf8'))['project:B'].project.runs;
    assert.deepEqual(
      runs.map((r) => r.done),
      [['b1-2']],
    );
  } finally {
    await app.stop();
  }
});
