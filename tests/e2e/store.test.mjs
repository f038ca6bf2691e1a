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
