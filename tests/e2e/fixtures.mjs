// The start-up most end-to-end files share: a scratch folder whose answers file stands in
// for the host's native questions (and whose log says what was asked), a data folder
// seeded with a library, the program started with both and its main page ready, and the
// small waits and library calls the tests make on it.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startApp } from './harness.mjs';

/**
 * A scratch folder (`work`) with an answers file for the host's native questions:
 * `answer(...)` queues the next answers, `asked()` lists the questions asked so far.
 */
export function nativeQuestions(prefix) {
  const work = mkdtempSync(join(tmpdir(), prefix));
  const script = join(work, 'answers');
  writeFileSync(script, '');
  return {
    work,
    script,
    answer: (...answers) => writeFileSync(script, answers.map((a) => JSON.stringify(a)).join('\n') + '\n'),
    asked: () =>
      existsSync(`${script}.log`)
        ? readFileSync(`${script}.log`, 'utf8')
            .split('\n')
            .filter(Boolean)
            .map((l) => JSON.parse(l))
        : [],
  };
}

/**
 * A fresh data folder whose library holds `projects`, the first one active and showing
 * `active` (e.g. `{ kind: 'checklist', id: 'c1' }`). Returns the folder, for `startApp`'s
 * `dataHome`.
 */
export function seededHome(projects, active) {
  const dataHome = mkdtempSync(join(tmpdir(), 'vandrel-e2e-'));
  const dataDir = join(dataHome, 'com.quillfen.vandrel');
  mkdirSync(dataDir, { recursive: true });
  const store = {
    meta: { projectIds: projects.map((p) => p.id), activeProjectId: projects[0].id, active },
  };
  for (const project of projects) store[`project:${project.id}`] = { project };
  writeFileSync(join(dataDir, 'vandrel.json'), JSON.stringify(store));
  return dataHome;
}

/**
 * Starts the program and waits for its main page to show `ready` (a selector; the
 * project's meta row by default). Options: `questions` (from `nativeQuestions`),
 * `viewport` ({ width, height }), and what `startApp` takes. Returns { app, page }.
 */
export async function startMain({ questions, viewport, ready = '[data-vdl="meta"]', ...options } = {}) {
  const env = { ...(options.env ?? {}), ...(questions ? { VANDREL_DIALOG_SCRIPT: questions.script } : {}) };
  const app = await startApp({ ...options, env });
  const page = await app.page('main');
  if (viewport) await page.setViewportSize?.(viewport).catch(() => {});
  await page.locator(ready).first().waitFor({ timeout: 20000 });
  return { app, page };
}

/** The library as the host gives it to the interface. */
export async function loadLibrary(app) {
  const r = await app.call('main', 'library.load');
  assert.ok(r.ok, JSON.stringify(r.value));
  return r.value.library;
}

/** One change to the library, as the interface asks for it; fails the test if refused. */
export async function applyOp(app, op) {
  const r = await app.call('main', 'library.apply', op);
  assert.ok(r.ok, JSON.stringify(r.value));
  return r.value;
}

/** Polls `check` every `every` ms until it gives something truthy, and gives that back. */
export async function waitFor(check, what, ms = 10000, every = 100) {
  const until = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, every));
  }
}
