// The export dialog in the real program, for each format of each kind: a doc as a web
// page and as Markdown, a project as a project file, a web page and a folder (whose page
// is opened in Chromium and plays a video from files/), a cancelled save dialog that
// leaves the dialog open, and screenshots of the dialog to look at.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';
import { launchBrowser } from '../pages/browser.mjs';
import { applyOp, loadLibrary, nativeQuestions, startMain, waitFor } from './fixtures.mjs';
import { artifacts } from './harness.mjs';

const questions = nativeQuestions('vandrel-export-dialog-');
const { work, answer, asked } = questions;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let app;
let page;
let project;
let browser;
let video;

// A tiny real video, recorded by Chromium itself from a canvas (no encoder needed).
async function makeVideo(path) {
  const p = await browser.newPage();
  const base64 = await p.evaluate(async () => {
    const canvas = document.createElement('canvas');
    canvas.width = 64;
    canvas.height = 48;
    const g = canvas.getContext('2d');
    const recorder = new MediaRecorder(canvas.captureStream(25), { mimeType: 'video/webm' });
    const chunks = [];
    recorder.ondataavailable = (e) => chunks.push(e.data);
    const done = new Promise((r) => (recorder.onstop = r));
    recorder.start();
    for (let i = 0; i < 30; i++) {
      g.fillStyle = `hsl(${i * 12}, 80%, 50%)`;
      g.fillRect(0, 0, 64, 48);
      await new Promise((r) => setTimeout(r, 40));
    }
    recorder.stop();
    await done;
    const bytes = new Uint8Array(await new Blob(chunks).arrayBuffer());
    let s = '';
    for (const b of bytes) s += String.fromCharCode(b);
    return btoa(s);
  });
  await p.close();
  writeFileSync(path, Buffer.from(base64, 'base64'));
}

before(async () => {
  browser = await launchBrowser();
  video = join(work, 'walkthrough.webm');
  await makeVideo(video);
  ({ app, page } = await startMain({ questions }));
  const lib = await loadLibrary(app);
  project = lib.projects.find((p) => p.id === lib.activeProjectId);
  // The project's Files list carries the video and a plan.
  const plan = join(work, 'plan.pdf');
  writeFileSync(plan, '%PDF-1.4 plan');
  await applyOp(app, {
    op: 'addFiles',
    projectId: project.id,
    files: [
      { id: 'f-video', label: 'Walkthrough', kind: 'file', target: video },
      { id: 'f-plan', label: 'Plan.pdf', kind: 'file', target: plan },
    ],
  });
});
after(async () => {
  await browser?.close();
  await app?.stop();
});

async function openProjectExport() {
  await page.getByTitle('Switch project').click();
  await page
    .getByRole('menu', { name: 'Projects' })
    .getByRole('menuitem', { name: 'Export this project…' })
    .click();
  const panel = page.getByRole('dialog', { name: 'Export' });
  await panel.waitFor();
  return panel;
}

test('the project dialog offers three formats; a cancelled save leaves it open; the project file is written', async () => {
  const panel = await openProjectExport();
  assert.equal(await panel.getByRole('heading').textContent(), `Export “${project.name}”`);
  const radios = panel.getByRole('radio');
  assert.equal(await radios.count(), 3);
  assert.equal(await radios.first().isChecked(), true);
  assert.deepEqual(await panel.locator('.vdl-export-format b').allTextContents(), [
    'Project file (.vdl)',
    'Web page (.html)',
    'Folder',
  ]);
  // The files switch counts at once and shows the size once measured.
  const files = panel.getByRole('switch', { name: /^Include 2 attached files/ });
  assert.equal(await files.isChecked(), true);
  await panel.getByText(/^Include 2 attached files \(\d/).waitFor();
  await app.screenshot(page, 'export-dialog-project');

  answer(null);
  await panel.getByRole('button', { name: 'Export…' }).click();
  await waitFor(() => asked().length >= 1, 'the save dialog', 20000);
  assert.equal(asked().at(-1).title, 'Export project');
  await sleep(300);
  assert.equal(await panel.isVisible(), true, 'a cancelled save dialog leaves the export dialog open');

  const out = join(work, 'fair.vdl');
  answer(out, null);
  const n = asked().length;
  await panel.getByRole('button', { name: 'Export…' }).click();
  await waitFor(() => asked().length >= n + 2, 'the "Project exported" dialog', 20000);
  const [save, done] = asked().slice(n);
  assert.equal(save.defaultPath, 'sunday-service.vdl');
  assert.deepEqual(save.filters, [{ name: 'Vandrel project', extensions: ['vdl'] }]);
  assert.equal(done.title, 'Project exported');
  assert.equal(done.text, `Exported to ${out}`);
  const text = readFileSync(out, 'utf8');
  assert.ok(text.startsWith('{\n  "itemKind": "project",\n'));
  const file = JSON.parse(text);
  assert.equal(file.name, project.name);
  const carried = file.files.find((f) => f.id === 'f-plan');
  assert.equal(
    carried.data,
    `data:application/pdf;base64,${Buffer.from('%PDF-1.4 plan').toString('base64')}`,
  );
  assert.equal(Object.keys(file).at(-1), 'drawingFiles');
  await panel.waitFor({ state: 'detached' });
});

test('the folder export holds the page and its files; the page plays the video from files/', async () => {
  const parent = join(work, 'shared');
  mkdirSync(join(parent, 'Sunday Service'), { recursive: true });
  const panel = await openProjectExport();
  await panel.getByRole('radio', { name: /Folder/ }).check();
  // The attached-files switch is not offered for a folder.
  assert.equal(await panel.getByRole('switch').count(), 0);
  answer(parent, null);
  const n = asked().length;
  await panel.getByRole('button', { name: 'Export…' }).click();
  await waitFor(() => asked().length >= n + 2, 'the "Project exported" dialog', 20000);
  const [chosen, done] = asked().slice(n);
  assert.equal(chosen.title, 'Choose where to put the exported project');
  const folder = join(parent, 'Sunday Service 2');
  assert.equal(done.text, `Exported to ${folder}`);
  assert.equal(readFileSync(join(folder, 'files', 'Plan.pdf'), 'utf8'), '%PDF-1.4 plan');
  assert.ok(existsSync(join(folder, 'files', 'Walkthrough.webm')));

  const exported = await browser.newPage({ viewport: { width: 1100, height: 800 } });
  await exported.goto(pathToFileURL(join(folder, 'index.html')).href);
  const link = exported.locator('a[href="files/Walkthrough.webm"]');
  await link.click();
  const player = exported.locator('[data-vdl="video-player"]');
  await player.waitFor();
  const end = Date.now() + 15000;
  let time = 0;
  while (time <= 0 && Date.now() < end) {
    time = await player.evaluate(
      (v) =>
        (v.muted = true) &&
        v.play().then(
          () => v.currentTime,
          () => v.currentTime,
        ),
    );
    await sleep(200);
  }
  assert.ok(time > 0, 'the video plays from files/');
  await exported.screenshot({ path: join(artifacts, 'export-folder-page.png') });
  await exported.close();
});

test('a doc goes out as a web page or as Markdown', async () => {
  const lib = await loadLibrary(app);
  const doc = lib.projects.find((p) => p.id === lib.activeProjectId).docs[0];
  await page.getByRole('button', { name: doc.name }).first().click();
  await page.getByRole('button', { name: 'Export', exact: true }).click();
  const panel = page.getByRole('dialog', { name: 'Export' });
  assert.deepEqual(await panel.locator('.vdl-export-format b').allTextContents(), [
    'Web page (.html)',
    'Markdown (.md)',
  ]);
  await app.screenshot(page, 'export-dialog-doc');

  const md = join(work, 'Wiring notes.md');
  answer(md);
  let n = asked().length;
  await panel.getByRole('radio', { name: /Markdown/ }).check();
  await panel.getByRole('button', { name: 'Export…' }).click();
  await page.locator('.vdl-notice', { hasText: `Exported to ${md}` }).waitFor({ timeout: 20000 });
  const save = asked()[n];
  assert.equal(save.title, 'Export doc as Markdown');
  assert.deepEqual(
    save.filters.map((f) => f.name),
    ['Markdown', 'Plain text'],
  );
  assert.ok(readFileSync(md, 'utf8').startsWith(`# ${doc.name.trim()}\n\n`));

  const html = join(work, 'doc.html');
  answer(html);
  n = asked().length;
  await page.getByRole('button', { name: 'Export', exact: true }).click();
  await page.getByRole('dialog', { name: 'Export' }).getByRole('button', { name: 'Export…' }).click();
  await page.locator('.vdl-notice', { hasText: `Exported to ${html}` }).waitFor({ timeout: 20000 });
  assert.equal(asked()[n].title.startsWith('Export'), true);
  assert.match(readFileSync(html, 'utf8'), /<!doctype html>/);
});
