// "Export HTML" on the checklist page of the real program: the host's save dialog and
// attachments question (answered from the scripted answers), the file written, and the
// page opened in Chromium beside the in-app page.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';
import { launchBrowser } from '../pages/browser.mjs';
import { artifacts, startApp } from './harness.mjs';

const work = mkdtempSync(join(tmpdir(), 'vandrel-export-e2e-'));
const dialogScript = join(work, 'answers');
const asked = () =>
  existsSync(`${dialogScript}.log`)
    ? readFileSync(`${dialogScript}.log`, 'utf8')
        .split('\n')
        .filter(Boolean)
        .map((l) => JSON.parse(l))
    : [];
const answer = (...answers) =>
  writeFileSync(dialogScript, answers.map((a) => JSON.stringify(a)).join('\n') + '\n');

let app;
let page;
before(async () => {
  writeFileSync(dialogScript, '');
  app = await startApp({ env: { VANDREL_DIALOG_SCRIPT: dialogScript } });
  page = await app.page('main');
  await page.locator('[data-vdl="meta"]').waitFor();
});
after(async () => {
  await app?.stop();
});

async function exportNow() {
  const before = asked().length;
  await page.getByRole('button', { name: 'Export HTML' }).click();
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
  answer('Include', out);
  const { questions } = await exportNow();
  assert.equal(questions[0].dialog, 'message');
  assert.equal(questions[0].title, 'Include attachments?');
  assert.deepEqual(questions[0].buttons, ['Include', 'Skip']);
  assert.match(
    questions[0].text,
    /^This has 1 file attachment totaling 22 B\.\n\nInclude them in the export\?/,
  );
  const html = readFileSync(out, 'utf8');
  const b64 = Buffer.from('bring the spare cables').toString('base64');
  assert.ok(html.includes(`;base64,${b64}" download="notes.txt"`), 'the file travels as a download');

  // "Skip" leaves it out.
  answer('Skip', out);
  await exportNow();
  assert.ok(readFileSync(out, 'utf8').includes('· not included in this export'));
});

test('a failed write is reported and leaves no file', async () => {
  const out = join(work, 'no-such-folder', 'page.html');
  answer('Skip', out);
  const before = asked().length;
  await page.getByRole('button', { name: 'Export HTML' }).click();
  const until = Date.now() + 10000;
  while (
    !asked()
      .slice(before)
      .some((q) => q.dialog === 'message' && q.kind === 'error')
  ) {
    assert.ok(Date.now() < until, 'no error report');
    await new Promise((r) => setTimeout(r, 100));
  }
  const report = asked()
    .slice(before)
    .find((q) => q.kind === 'error');
  assert.equal(report.title, "Couldn't export");
  assert.equal(existsSync(out), false);
});

test('"Export this project…" writes the project page with its sidebar', async () => {
  const out = join(work, 'project.html');
  // The checklist still holds the attached notes: the question comes first.
  answer('Skip', out);
  const before = asked().length;
  await page.getByTitle('Switch project').click();
  await page
    .getByRole('menu', { name: 'Projects' })
    .getByRole('menuitem', { name: 'Export this project…' })
    .click();
  await page.getByText(`Exported to ${out}`).waitFor({ timeout: 20000 });
  const questions = asked().slice(before);
  assert.equal(questions[0].title, 'Include attachments?');
  assert.equal(questions[1].title, 'Export project as HTML');
  assert.equal(questions[1].defaultPath, 'sunday-service.html');
  const html = readFileSync(out, 'utf8');
  assert.match(html, /<title>Sunday Service<\/title>/);
  assert.match(html, /<span class="nav-progress" data-for="[^"]+">0\/4<\/span>/);
  assert.match(html, /<a class="nav-item" href="#[^"]+">How the sound system is wired<\/a>/);
});
