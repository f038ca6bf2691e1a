// "Export HTML" on the checklist page of the real program: the export dialog, the host's
// save dialog (answered from the scripted answers), the file written, and the page
// opened in Chromium beside the in-app page.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';
import { launchBrowser } from '../pages/browser.mjs';
import { nativeQuestions, startMain } from './fixtures.mjs';
import { artifacts } from './harness.mjs';

const questions = nativeQuestions('vandrel-export-e2e-');
const { work, answer, asked } = questions;

let app;
let page;
before(async () => {
  ({ app, page } = await startMain({ questions }));
});
after(async () => {
  await app?.stop();
});

// Opens the export dialog from the page and presses "Export…" (its switches as given).
async function exportNow({ attachments = true } = {}) {
  const before = asked().length;
  await page.getByRole('button', { name: 'Export HTML' }).click();
  const panel = page.getByRole('dialog', { name: 'Export' });
  const files = panel.getByRole('switch', { name: /^Include \d+ attached file/ });
  if ((await files.count()) > 0 && (await files.isChecked()) !== attachments) await files.click();
  await panel.getByRole('button', { name: 'Export…' }).click();
  const notice = page.locator('.vdl-notice', { hasText: 'Exported to' });
  await notice.waitFor({ timeout: 20000 });
  return { notice: await notice.textContent(), questions: asked().slice(before) };
}

test('Export writes the checklist page, which opens in Chromium looking like the app', async () => {
  const out = join(work, 'sunday.html');
  answer(out);
  const { notice, questions } = await exportNow();
  assert.equal(notice, `Exported to ${out}`);
  // The sample uses no files: no attachments question, just the save dialog.
  assert.equal(questions.length, 1);
  assert.equal(questions[0].dialog, 'save');
  assert.equal(questions[0].title, 'Export checklist as HTML');
  assert.equal(questions[0].defaultPath, 'sunday-service-setup.html');
  assert.deepEqual(questions[0].filters, [{ name: 'HTML', extensions: ['html'] }]);
  const html = readFileSync(out, 'utf8');
  assert.match(html, /<title>Sunday Service Setup — Sunday Service<\/title>/);

  await page.setViewportSize?.({ width: 1100, height: 800 }).catch(() => {});
  await app.screenshot(page, 'export-in-app');
  const browser = await launchBrowser();
  try {
    const exported = await browser.newPage({ viewport: { width: 1100, height: 800 } });
    await exported.goto(pathToFileURL(out).href);
    assert.equal(await exported.locator('[data-vdl="title"]').textContent(), 'Sunday Service Setup');
    assert.deepEqual(await exported.locator('[data-vdl="section-count"]').allTextContents(), ['0/2', '0/2']);
    await exported.screenshot({ path: join(artifacts, 'export-exported.png') });
  } finally {
    await browser.close();
  }
  // The notice goes after 4 seconds.
  await page.locator('.vdl-notice', { hasText: 'Exported to' }).waitFor({ state: 'detached', timeout: 6000 });
});

test('a checklist with an attached file asks about attachments; "Include" embeds it', async () => {
  const notes = join(work, 'notes.txt');
  writeFileSync(notes, 'bring the spare cables');
  const lib = (await app.call('main', 'library.load')).value.library;
  const project = lib.projects.find((p) => p.id === lib.activeProjectId);
  const checklist = project.checklists[0];
  const next = {
    ...checklist,
    resources: [
      ...(checklist.resources ?? []),
      { id: 'notes', label: 'notes.txt', kind: 'file', target: notes },
    ],
  };
  const r = await app.call('main', 'library.apply', {
    op: 'updateChecklist',
    projectId: project.id,
    checklist: next,
  });
  assert.ok(r.ok, JSON.stringify(r.value));

  const out = join(work, 'with-files.html');
  answer(out);
  const { questions } = await exportNow();
  assert.equal(questions[0].dialog, 'save');
  const html = readFileSync(out, 'utf8');
  const b64 = Buffer.from('bring the spare cables').toString('base64');
  assert.ok(html.includes(`;base64,${b64}" download="notes.txt"`), 'the file travels as a download');

  // The switch off leaves it out.
  answer(out);
  await exportNow({ attachments: false });
  assert.ok(readFileSync(out, 'utf8').includes('· not included in this export'));
});

test('a failed write is reported in the dialog and leaves no file', async () => {
  const out = join(work, 'no-such-folder', 'page.html');
  answer(out);
  await page.getByRole('button', { name: 'Export HTML' }).click();
  const panel = page.getByRole('dialog', { name: 'Export' });
  await panel.getByRole('button', { name: 'Export…' }).click();
  await panel.getByRole('alert').filter({ hasText: "Couldn't export: " }).waitFor({ timeout: 10000 });
  assert.equal(existsSync(out), false);
  await panel.getByRole('button', { name: 'Cancel' }).click();
  await panel.waitFor({ state: 'detached' });
});

test('"Export this project…" writes the project page with its sidebar', async () => {
  const out = join(work, 'project.html');
  // The save dialog, then the "Project exported" dialog.
  answer(out, null);
  const before = asked().length;
  await page.getByTitle('Switch project').click();
  await page
    .getByRole('menu', { name: 'Projects' })
    .getByRole('menuitem', { name: 'Export this project…' })
    .click();
  const panel = page.getByRole('dialog', { name: 'Export' });
  await panel.getByRole('radio', { name: /Web page \(\.html\)/ }).check();
  await panel.getByRole('button', { name: 'Export…' }).click();
  const until = Date.now() + 20000;
  while (asked().length < before + 2) {
    assert.ok(Date.now() < until, 'no "Project exported" dialog');
    await new Promise((r) => setTimeout(r, 100));
  }
  const questions = asked().slice(before);
  assert.equal(questions[0].title, 'Export project as HTML');
  assert.equal(questions[0].defaultPath, 'sunday-service.html');
  assert.equal(questions[1].title, 'Project exported');
  assert.equal(questions[1].text, `Exported to ${out}`);
  const html = readFileSync(out, 'utf8');
  assert.match(html, /<title>Sunday Service<\/title>/);
  assert.match(html, /<span class="nav-progress" data-for="[^"]+">0\/4<\/span>/);
  assert.match(html, /<a class="nav-item" href="#[^"]+">How the sound system is wired<\/a>/);
});
