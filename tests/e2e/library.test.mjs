// The library service in the real program: first start, saving, and a store file
// that cannot be read.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { startApp } from './harness.mjs';

const storeOf = (app) => JSON.parse(readFileSync(join(app.dataDir, 'vandrel.json'), 'utf8'));

async function waitFor(predicate, ms = 5000) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    try {
      if (predicate()) return;
    } catch {
      /* not there yet */
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('condition never held');
}

test('first start: the sample library is loaded and stored as meta plus one project entry', async () => {
  const app = await startApp();
  try {
    const loaded = await app.call('main', 'library.load');
    assert.ok(loaded.ok);
    assert.equal(loaded.value.status, 'ok');
    const library = loaded.value.library;
    assert.equal(library.projects.length, 1);
    await waitFor(() => storeOf(app).meta);
    const store = storeOf(app);
    // Beside the entries, the store names its generation, which ties a journal to it.
    assert.deepEqual(Object.keys(store).sort(), ['generation', 'meta', `project:${library.projects[0].id}`]);
    assert.match(store.generation, /^[0-9a-f]{32}$/);
    assert.deepEqual(store.meta.projectIds, [library.projects[0].id]);
  } finally {
    await app.stop();
  }
});

test('a change reaches the file even when the interface never answers the quit', async () => {
  const app = await startApp();
  try {
    const { library } = (await app.call('main', 'library.load')).value;
    const project = library.projects[0];
    const renamed = await app.call('main', 'library.apply', {
      op: 'renameProject',
      projectId: project.id,
      name: 'Spring fair',
    });
    assert.ok(renamed.ok, JSON.stringify(renamed.value));
    assert.equal(renamed.value.patch.projects[0].$vdl, 'in');
    // Quit at once, before the quiet period ends; the page ignores the request.
    app.child.kill('SIGTERM');
    const { code } = await app.exited;
    assert.equal(code, 0);
    assert.equal(storeOf(app)[`project:${project.id}`].project.name, 'Spring fair');
  } finally {
    await app.stop();
  }
});

test('pop-outs may not use the library service', async () => {
  const app = await startApp();
  try {
    const made = await app.call('main', 'windows.create', {
      label: 'popout-x',
      url: 'index.html?popout=x',
      title: 'x',
      width: 400,
      height: 300,
    });
    assert.ok(made.ok);
    const refused = await app.call('popout-x', 'library.apply', { op: 'addProject' });
    assert.equal(refused.ok, false);
    assert.equal(refused.value.code, 'permission');
  } finally {
    await app.stop();
  }
});

test('a store file that is not JSON is reported and never overwritten', async () => {
  const dataHome = mkdtempSync(join(tmpdir(), 'vandrel-e2e-'));
  const dataDir = join(dataHome, 'com.quillfen.vandrel');
  mkdirSync(dataDir, { recursive: true });
  const garbage = '{"meta": {"projectIds": [';
  writeFileSync(join(dataDir, 'vandrel.json'), garbage);
  const app = await startApp({ dataHome });
  try {
    const loaded = await app.call('main', 'library.load');
    assert.equal(loaded.value.status, 'unreadable');
    assert.match(loaded.value.message, /JSON|line|byte/i);
    const saved = await app.call('main', 'library.saveNow');
    assert.equal(saved.ok, false);
    const op = await app.call('main', 'library.apply', { op: 'addProject' });
    assert.equal(op.ok, false);
  } finally {
    await app.stop({ keepData: true });
  }
  assert.equal(readFileSync(join(dataDir, 'vandrel.json'), 'utf8'), garbage);
});
