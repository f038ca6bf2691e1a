// Disk faults under the real program: a save that fails shows a lasting notice, saveNow
// fails with the reason, nothing the program acknowledged is lost once the fault is gone
// (the host retries by itself), and a quit with unsaved changes asks.
//
// The tests run as root, for whom file modes stop nothing; the program runs instead in a
// mount namespace of its own, where the test makes its data folder read-only (a read-only
// bind mount over it) or full (the folder is a small tmpfs that a filler file fills), and
// takes the fault away again.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import {
  chmodSync,
  cpSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, test } from 'node:test';

const root = resolve(new URL('../..', import.meta.url).pathname);
const realBin = process.env.VANDREL_BIN ?? join(root, 'build/bin/vandrel');
const scratch = mkdtempSync(join(tmpdir(), 'vandrel-savefaults-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

// Starts the program in a private mount namespace (same process id: each step execs
// the next); with VANDREL_TMPFS_DATA set, the data folder is first a tmpfs of that size.
const wrapper = join(scratch, 'vandrel-in-namespace');
writeFileSync(
  wrapper,
  `#!/bin/sh
# Where mount namespaces are not allowed, the program runs as it is (the fault tests skip).
unshare -m true 2>/dev/null || exec ${JSON.stringify(realBin)} "$@"
exec unshare -m --propagation private sh -c '
  data="$XDG_DATA_HOME/com.quillfen.vandrel"
  if [ -n "$VANDREL_TMPFS_DATA" ]; then
    mkdir -p "$data" && mount -t tmpfs -o size="$VANDREL_TMPFS_DATA" tmpfs "$data" || exit 97
  fi
  exec "$0" "$@"' ${JSON.stringify(realBin)} "$@"
`,
);
chmodSync(wrapper, 0o755);
process.env.VANDREL_BIN = wrapper;
const { startApp } = await import('./harness.mjs');

// Whether this machine lets a test make mount namespaces and mount in them.
const probeDir = mkdtempSync(join(scratch, 'probe-'));
const mountsWork =
  spawnSync('unshare', [
    '-m',
    '--propagation',
    'private',
    'sh',
    '-c',
    `mount -t tmpfs -o size=64k tmpfs ${probeDir}`,
  ]).status === 0;
const skip = mountsWork ? false : 'this machine does not allow mount namespaces';

// Runs a command in the program's mount namespace.
const inApp = (app, ...command) =>
  execFileSync('nsenter', ['-t', String(app.child.pid), '-m', '--', ...command]);
// The program's data folder as the program sees it (through its own mount namespace).
const seen = (app, ...parts) => join(`/proc/${app.child.pid}/root`, app.dataDir, ...parts);

const faults = [
  {
    name: 'a read-only data folder',
    env: {},
    make(app) {
      inApp(app, 'mount', '--bind', app.dataDir, app.dataDir);
      inApp(app, 'mount', '-o', 'remount,bind,ro', app.dataDir);
    },
    clear(app) {
      inApp(app, 'umount', app.dataDir);
    },
  },
  {
    name: 'a full disk',
    env: { VANDREL_TMPFS_DATA: '24m' },
    make(app) {
      // Fills what is left; dd stops at the end of the space.
      spawnSync('dd', ['if=/dev/zero', `of=${seen(app, 'filler')}`, 'bs=64k']);
    },
    clear(app) {
      rmSync(seen(app, 'filler'));
    },
  },
];

async function ready(app) {
  const page = await app.page('main');
  await page.locator('.vdl-sidebar').waitFor();
  return page;
}

// Renames the active project through the main window's own operations; resolves when
// the host has answered.
const renameProject = (page, name) =>
  page.evaluate(async (name) => {
    const ops = window.__vdlMain.ops;
    const lib = await ops.select(null);
    await ops.renameProject(lib.activeProjectId, name);
  }, name);
const addProjectNamed = (page, name) =>
  page.evaluate(async (name) => {
    const ops = window.__vdlMain.ops;
    const lib = await ops.addProject();
    await ops.renameProject(lib.activeProjectId, name);
  }, name);

// A doc of 64 KB in the active project: its record is larger than any slack the disk's
// last allocated block could still hold.
const addLargeDoc = (page) =>
  page.evaluate(async () => {
    const ops = window.__vdlMain.ops;
    const lib = await ops.addDoc();
    const project = lib.projects.find((p) => p.id === lib.activeProjectId);
    const doc = project.docs.find((d) => d.id === lib.active.id);
    await ops.updateDoc(project.id, { ...doc, name: 'Large doc', body: 'Plenty of words. '.repeat(4000) });
  });

const projects = async (app) => (await app.call('main', 'library.load')).value.library.projects;

for (const fault of faults) {
  test(
    `${fault.name}: the notice shows, saveNow fails, and clearing the fault saves everything`,
    { skip },
    async () => {
      const opened = join(scratch, `opened-${fault.env.VANDREL_TMPFS_DATA ? 'full' : 'ro'}`);
      const app = await startApp({ env: { ...fault.env, VANDREL_OPENER_LOG: opened } });
      let restarted;
      try {
        const page = await ready(app);
        await addProjectNamed(page, 'Saved before the fault');
        fault.make(app);

        // Operations are still answered: the page shows what memory holds.
        await addProjectNamed(page, 'Made during the fault');
        await addLargeDoc(page);
        await renameProject(page, 'Renamed during the fault');
        const notice = page.getByRole('alert').filter({ hasText: "Vandrel can't save your changes" });
        await notice.waitFor({ timeout: 8000 });
        const saveNow = await app.call('main', 'library.saveNow');
        assert.equal(saveNow.ok, false);
        assert.ok(saveNow.value.message, 'saveNow fails with a reason');
        assert.equal(
          (await notice.locator('p').textContent()).trim(),
          `Vandrel can't save your changes: ${saveNow.value.message}`,
        );
        await app.screenshot(page, `save-fault-${fault.env.VANDREL_TMPFS_DATA ? 'full' : 'read-only'}`);

        // "Try again" while the fault lasts: the notice stays.
        await notice.getByRole('button', { name: 'Try again' }).click();
        await page.waitForTimeout(300);
        assert.equal(await notice.count(), 1);
        await notice.getByRole('button', { name: 'Open the data folder' }).click();
        await page.waitForTimeout(300);
        assert.match(
          readFileSync(opened, 'utf8'),
          new RegExp(app.dataDir.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')),
        );
        assert.match(app.stderr(), /Save failed/);

        // The fault goes: the host's retry writes everything with nobody asking.
        fault.clear(app);
        await notice.waitFor({ state: 'detached', timeout: 9000 });
        assert.equal((await app.call('main', 'library.saveNow')).ok, true);

        // What a crash now would leave is everything acknowledged: keep the files as they
        // are, end the program without a quit, and load them again.
        const copy = mkdtempSync(join(scratch, 'after-'));
        mkdirSync(join(copy, 'com.quillfen.vandrel'));
        for (const name of ['vandrel.json', 'vandrel.json.journal']) {
          if (existsSync(seen(app, name))) cpSync(seen(app, name), join(copy, 'com.quillfen.vandrel', name));
        }
        app.child.kill('SIGKILL');
        await app.exited;
        restarted = await startApp({ dataHome: copy });
        await ready(restarted);
        const loaded = await projects(restarted);
        const names = loaded.map((p) => p.name);
        assert.ok(names.includes('Saved before the fault'), names.join(', '));
        const renamed = loaded.find((p) => p.name === 'Renamed during the fault');
        assert.ok(renamed, names.join(', '));
        assert.equal(
          renamed.docs.find((d) => d.name === 'Large doc')?.body.length,
          'Plenty of words. '.length * 4000,
        );
      } finally {
        await app.stop();
        await restarted?.stop();
      }
    },
  );
}

test('a quit while nothing can be saved asks; keeping the window open cancels it', { skip }, async () => {
  const answers = join(scratch, 'answers');
  const asked = () =>
    existsSync(`${answers}.log`)
      ? readFileSync(`${answers}.log`, 'utf8')
          .split('\n')
          .filter(Boolean)
          .map((l) => JSON.parse(l))
      : [];
  writeFileSync(answers, `${JSON.stringify('Keep the window open')}\n`);
  const app = await startApp({ env: { VANDREL_DIALOG_SCRIPT: answers } });
  try {
    const page = await ready(app);
    faults[0].make(app);
    await addProjectNamed(page, 'Not on disk');

    // The quit asks, and the answer keeps the window: the fallback does not end the
    // program meanwhile, however long it waits.
    app.child.kill('SIGTERM');
    for (let i = 0; i < 50 && asked().length === 0; i++) await page.waitForTimeout(100);
    assert.equal(asked().length, 1);
    assert.equal(asked()[0].title, 'Quit without saving?');
    assert.match(asked()[0].text, /^Vandrel can't save your changes: .+/);
    assert.deepEqual(asked()[0].buttons, ['Quit anyway', 'Keep the window open']);
    await page.waitForTimeout(6500);
    assert.equal(app.child.exitCode, null, 'the program is still running');
    await page.getByRole('alert').filter({ hasText: "Vandrel can't save your changes" }).waitFor();

    // The next quit, answered "Quit anyway": the program ends with a code that says
    // changes were lost.
    writeFileSync(answers, `${JSON.stringify('Quit anyway')}\n`);
    app.child.kill('SIGTERM');
    const { code } = await app.exited;
    assert.equal(code, 3);
    assert.match(app.stderr(), /Quitting with changes that could not be saved/);
  } finally {
    await app.stop();
  }
});

test(
  'a hung interface at a quit that cannot save: the host tries itself and ends with a non-zero code',
  { skip },
  async () => {
    const app = await startApp();
    try {
      const page = await ready(app);
      faults[0].make(app);
      await addProjectNamed(page, 'Not on disk');
      await page.evaluate(() => {
        setTimeout(() => {
          const end = Date.now() + 15000;
          while (Date.now() < end);
        }, 0);
      });
      // The page must be stuck before the request arrives: a page that answers it asks
      // the user, and a question waits for its answer however long.
      await new Promise((r) => setTimeout(r, 500));
      app.child.kill('SIGTERM');
      const { code } = await app.exited;
      assert.equal(code, 3);
      assert.match(app.stderr(), /Save failed/);
    } finally {
      await app.stop();
    }
  },
);

test('a damaged journal set aside at the start is said once in the window', async () => {
  const dataHome = mkdtempSync(join(scratch, 'journal-'));
  const dataDir = join(dataHome, 'com.quillfen.vandrel');
  mkdirSync(dataDir);
  writeFileSync(
    join(dataDir, 'vandrel.json'),
    JSON.stringify({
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
    }),
  );
  // Not a journal of this store: it holds bytes nobody may lose, so it goes aside.
  writeFileSync(
    join(dataDir, 'vandrel.json.journal'),
    'VANDREL-JOURNAL 9 someone else\n12 0badc0de\n{"set":{}}\n',
  );
  const app = await startApp({ dataHome });
  try {
    const page = await ready(app);
    const said = page
      .locator('.vdl-notice')
      .filter({ hasText: 'Some recent changes could not be read back' });
    await said.waitFor();
    const aside = readdirSync(dataDir).filter((n) => n.startsWith('vandrel.json.journal.'));
    assert.equal(aside.length, 1);
    assert.match(
      await said.textContent(),
      new RegExp(`kept aside as \u201C${aside[0].replace(/[.]/g, '\\.')}\u201D`),
    );
    // A reload of the window opens the library again and is not told again.
    await page.reload();
    await ready(app);
    await page.waitForTimeout(500);
    assert.equal(await page.locator('.vdl-notice').filter({ hasText: 'could not be read back' }).count(), 0);
  } finally {
    await app.stop();
  }
});
