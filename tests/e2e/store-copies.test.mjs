// The data folder copied, restored or damaged behind the program's back: a faithful
// copy keeps the changes its journal holds, a missing store with a backup beside it is
// offered the backup (and the backup is never replaced by the sample), and a journal
// with a damaged record keeps what came before it and is set aside, not deleted.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  unlinkSync,
  utimesSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { killApp, startApp } from './harness.mjs';

const STORE = 'vandrel.json';
const JOURNAL = 'vandrel.json.journal';
const BACKUP = 'vandrel.json.bak';

function dataFolder() {
  const dataHome = mkdtempSync(join(tmpdir(), 'vandrel-copies-'));
  const dataDir = join(dataHome, 'com.quillfen.vandrel');
  mkdirSync(dataDir, { recursive: true });
  return { dataHome, dataDir };
}

const step = (id) => ({ id, title: `Step ${id}`, details: '', resources: [] });
const fixtureStore = JSON.stringify({
  meta: { projectIds: ['A'], archived: [], activeProjectId: 'A', active: null },
  'project:A': {
    project: {
      id: 'A',
      name: 'Harvest fair',
      checklists: [
        {
          id: 'c',
          name: 'Doors',
          description: '',
          resources: [],
          sections: [{ id: 'c-s', name: 'Section', collapsed: false, tasks: ['s1', 's2', 's3'].map(step) }],
        },
      ],
      docs: [],
      files: [],
      diagrams: [],
      runs: [],
      archive: [],
    },
    updatedAt: '2026-12-01T10:00:00.000Z',
  },
});

async function load(app) {
  const loaded = await app.call('main', 'library.load');
  assert.ok(loaded.ok, JSON.stringify(loaded.value));
  return loaded.value;
}

const projectA = (answer) => answer.library.projects.find((p) => p.id === 'A');
const ticked = (answer) => projectA(answer).runs.find((r) => r.checklistId === 'c')?.done ?? [];

/** Applies an operation and waits until it has been written (to the journal, as a rule). */
async function applySaved(app, operation) {
  const applied = await app.call('main', 'library.apply', operation);
  assert.ok(applied.ok, JSON.stringify(applied.value));
  const saved = await app.call('main', 'library.saveNow');
  assert.ok(saved.ok, JSON.stringify(saved.value));
}

const rename = (name) => ({ op: 'renameProject', projectId: 'A', name });
const tick = (id) => ({ op: 'toggleTasks', projectId: 'A', checklistId: 'c', taskIds: [id], done: true });

/**
 * Starts on the fixture, makes changes that are written to the journal only, and kills
 * the program, leaving the store file as it was folded at start plus the journal.
 */
async function folderWithJournal() {
  const { dataHome, dataDir } = dataFolder();
  writeFileSync(join(dataDir, STORE), fixtureStore);
  const app = await startApp({ dataHome });
  try {
    await load(app);
    await applySaved(app, tick('s1'));
    await applySaved(app, rename('Winter market'));
    await applySaved(app, tick('s3'));
    await killApp(app);
  } finally {
    await app.stop({ keepData: true });
  }
  // Otherwise the copies below would show nothing about the journal.
  assert.ok(existsSync(join(dataDir, JOURNAL)), 'the changes were not left in a journal');
  assert.equal(
    JSON.parse(readFileSync(join(dataDir, STORE), 'utf8'))['project:A'].project.name,
    'Harvest fair',
  );
  return { dataHome, dataDir };
}

test('a copy of the data folder made after a crash keeps the changes its journal holds', async (t) => {
  const { dataHome } = await folderWithJournal();
  // Copies get new inodes; cp -r also new modification times, tar keeps them.
  const copies = [
    ['cp -r', (from, to) => execFileSync('cp', ['-r', from, to])],
    ['cp -a', (from, to) => execFileSync('cp', ['-a', from, to])],
    [
      'tar',
      (from, to) => {
        mkdirSync(to);
        execFileSync('sh', ['-c', 'tar -C "$1" -cf - . | tar -C "$2" -xf -', 'sh', from, to]);
      },
    ],
  ];
  try {
    for (const [how, copy] of copies) {
      await t.test(how, async () => {
        const copyHome = join(mkdtempSync(join(tmpdir(), 'vandrel-copy-')), 'home');
        copy(dataHome, copyHome);
        const app = await startApp({ dataHome: copyHome });
        try {
          const answer = await load(app);
          assert.equal(projectA(answer).name, 'Winter market');
          assert.deepEqual(ticked(answer), ['s1', 's3']);
        } finally {
          await app.stop({ keepData: true });
          rmSync(join(copyHome, '..'), { recursive: true, force: true });
        }
      });
    }
  } finally {
    rmSync(dataHome, { recursive: true, force: true });
  }
});

test('a journal left beside another store file is not replayed over it', async () => {
  const { dataHome, dataDir } = await folderWithJournal();
  try {
    // The store replaced by an older one by hand (a file restored from elsewhere): its
    // own content, whatever its name, with the journal of the other store beside it.
    const older = JSON.parse(fixtureStore);
    older['project:A'].project.name = 'Spring fête';
    writeFileSync(join(dataDir, STORE), JSON.stringify(older));
    const journal = readFileSync(join(dataDir, JOURNAL));
    const app = await startApp({ dataHome });
    try {
      const answer = await load(app);
      assert.equal(projectA(answer).name, 'Spring fête');
      assert.deepEqual(ticked(answer), []);
      // Not replayed, yet not lost: its bytes stay beside the store under some name.
      const kept = readdirSync(dataDir).filter(
        (n) => n.startsWith(JOURNAL) && readFileSync(join(dataDir, n)).equals(journal),
      );
      assert.equal(kept.length, 1, `the other store's journal is gone: ${readdirSync(dataDir).join(' ')}`);
    } finally {
      await app.stop({ keepData: true });
    }
  } finally {
    rmSync(dataHome, { recursive: true, force: true });
  }
});

test('a missing store with a backup beside it offers the backup and never replaces it', async () => {
  const { dataHome, dataDir } = dataFolder();
  const backup = join(dataDir, BACKUP);
  writeFileSync(join(dataDir, STORE), fixtureStore);
  let app = await startApp({ dataHome });
  try {
    // A store that loaded from disk: its backup is taken beside it.
    await load(app);
    const until = Date.now() + 10000;
    while (!existsSync(backup) && Date.now() < until) await new Promise((r) => setTimeout(r, 50));
    assert.ok(existsSync(backup), 'no backup was taken of a store that loaded');
    await app.stop({ keepData: true });
    const kept = readFileSync(backup);
    assert.equal(JSON.parse(kept.toString())['project:A'].project.name, 'Harvest fair');
    // Two days old, so nothing holds back a new backup on the starts below but the rule
    // that only a store that loaded is backed up.
    const twoDaysAgo = new Date(Date.now() - 2 * 24 * 3600 * 1000);
    utimesSync(backup, twoDaysAgo, twoDaysAgo);
    unlinkSync(join(dataDir, STORE));
    rmSync(join(dataDir, JOURNAL), { force: true });

    // Started twice without a choice: the screen each time, the backup untouched, and
    // no sample library written in the store's place.
    for (const start of ['first', 'second']) {
      app = await startApp({ dataHome });
      const page = await app.page('main');
      await page.getByText('The library could not be read').waitFor();
      const offer = page.getByRole('button', { name: /^Restore the backup from \d{4}-\d{2}-\d{2}$/ });
      await offer.waitFor();
      await page.getByRole('button', { name: 'Start with an empty library' }).waitFor();
      if (start === 'first') await app.screenshot(page, 'store-missing-with-backup');
      await app.stop({ keepData: true });
      assert.deepEqual(readFileSync(backup), kept, `the backup changed at the ${start} start`);
      assert.ok(!existsSync(join(dataDir, STORE)), `a store was written at the ${start} start`);
    }

    app = await startApp({ dataHome });
    const page = await app.page('main');
    await page.getByRole('button', { name: /^Restore the backup from / }).click();
    await page.locator('.vdl-sidebar').waitFor();
    await page.getByText('Harvest fair').first().waitFor();
    await app.screenshot(page, 'store-restored-from-backup');
    assert.equal(projectA(await load(app)).name, 'Harvest fair');
  } finally {
    await app.stop();
    rmSync(dataHome, { recursive: true, force: true });
  }
});

test('a journal damaged in the middle keeps the records before it and is set aside for good', async () => {
  const { dataHome, dataDir } = dataFolder();
  writeFileSync(join(dataDir, STORE), fixtureStore);
  let app = await startApp({ dataHome });
  try {
    await load(app);
    for (const n of [1, 2, 3, 4]) await applySaved(app, rename(`Name ${n}`));
    await killApp(app);
    await app.stop({ keepData: true });

    // The record renaming to "Name 3" is damaged in place (same length, so the records
    // after it still read as records); "Name 2" comes before it and "Name 4" after it.
    const journal = readFileSync(join(dataDir, JOURNAL), 'latin1');
    for (const name of ['Name 2', 'Name 3', 'Name 4'])
      assert.equal(journal.split(name).length, 2, `the journal should hold "${name}" once`);
    assert.ok(
      journal.indexOf('Name 2') < journal.indexOf('Name 3') &&
        journal.indexOf('Name 3') < journal.indexOf('Name 4'),
    );
    const damaged = Buffer.from(journal.replace('Name 3', 'Name #'), 'latin1');
    writeFileSync(join(dataDir, JOURNAL), damaged);

    const asideFiles = () => readdirSync(dataDir).filter((n) => n.startsWith(`${JOURNAL}.damaged-`));
    app = await startApp({ dataHome });
    // The window says so as it loads, for a few seconds, and not again on a reload.
    const page = await app.page('main');
    await page.getByText(/journal\.damaged-/).waitFor();
    await app.screenshot(page, 'store-journal-damaged');
    let answer = await load(app);
    assert.equal(projectA(answer).name, 'Name 2');
    // Once: the page that opens the library again is not told again.
    const reopened = await app.call('main', 'library.open');
    assert.deepEqual(reopened.value.notices, []);
    assert.equal(asideFiles().length, 1);
    assert.deepEqual(readFileSync(join(dataDir, asideFiles()[0])), damaged);
    // A quit folds the journal; the damaged one stays, and is not reported again.
    await applySaved(app, rename('Name 5'));
    await app.stop({ keepData: true });

    app = await startApp({ dataHome });
    answer = await load(app);
    assert.equal(projectA(answer).name, 'Name 5');
    assert.deepEqual(answer.notices, []);
    assert.equal(asideFiles().length, 1);
    assert.deepEqual(readFileSync(join(dataDir, asideFiles()[0])), damaged);
  } finally {
    await app.stop();
    rmSync(dataHome, { recursive: true, force: true });
  }
});
