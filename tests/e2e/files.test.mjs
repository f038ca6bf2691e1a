// Files in the real program: the picture viewer from a step's resource, the PDF viewer
// on a long document, linked folders kept current, and files dropped onto the window.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  renameSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startApp } from './harness.mjs';
import { png as picture } from './png.mjs';

// A one-colour PNG of the given size.
const png = (width, height) => picture(width, height, 0x3c);

// A PDF of `pages` letter-size pages, each with its number written on it.
function pdf(pages) {
  const objects = [];
  const kids = [];
  objects[1] = '<< /Type /Catalog /Pages 2 0 R >>';
  objects[3] = '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>';
  for (let i = 0; i < pages; i++) {
    const pageObj = 4 + i * 2;
    const text = `BT /F1 48 Tf 72 680 Td (Page ${i + 1}) Tj ET`;
    objects[pageObj] =
      `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents ${pageObj + 1} 0 R >>`;
    objects[pageObj + 1] = `<< /Length ${text.length} >>\nstream\n${text}\nendstream`;
    kids.push(`${pageObj} 0 R`);
  }
  objects[2] = `<< /Type /Pages /Kids [${kids.join(' ')}] /Count ${pages} >>`;
  let out = '%PDF-1.4\n';
  const offsets = [];
  for (let n = 1; n < objects.length; n++) {
    offsets[n] = out.length;
    out += `${n} 0 obj\n${objects[n]}\nendobj\n`;
  }
  const xref = out.length;
  out += `xref\n0 ${objects.length}\n0000000000 65535 f \n`;
  for (let n = 1; n < objects.length; n++) out += `${String(offsets[n]).padStart(10, '0')} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, 'latin1');
}

let app;
let page;
let projectId;
const scratch = mkdtempSync(join(tmpdir(), 'vandrel-files-e2e-'));
// The host's native questions are answered from this file and noted in its log.
const dialogScript = join(scratch, 'answers');
const asked = () =>
  existsSync(`${dialogScript}.log`)
    ? readFileSync(`${dialogScript}.log`, 'utf8')
        .split('\n')
        .filter(Boolean)
        .map((l) => JSON.parse(l))
    : [];

async function library() {
  const r = await app.call('main', 'library.load');
  assert.ok(r.ok, JSON.stringify(r.value));
  return r.value.library;
}
const activeProjectOf = (lib) => lib.projects.find((p) => p.id === lib.activeProjectId);

/** Applies a library operation, then reloads the page so its mirror holds the result. */
async function apply(op) {
  const r = await app.call('main', 'library.apply', op);
  assert.ok(r.ok, JSON.stringify(r.value));
  await page.reload();
  await page.locator('[data-vdl="meta"]').waitFor();
}

async function waitFor(check, what, ms = 8000) {
  const until = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

before(async () => {
  writeFileSync(dialogScript, '');
  app = await startApp({ env: { VANDREL_DIALOG_SCRIPT: dialogScript } });
  page = await app.page('main');
  await page.locator('[data-vdl="meta"]').waitFor();
  await page.setViewportSize?.({ width: 1100, height: 780 }).catch(() => {});
  projectId = (await library()).activeProjectId;
});
after(async () => {
  await app?.stop();
  rmSync(scratch, { recursive: true, force: true });
});

test("a picture opens in the viewer from a step's resource and zooms on click", async () => {
  const picture = join(scratch, 'stage plan.png');
  writeFileSync(picture, png(2400, 1600));
  const lib = await library();
  const checklist =
    activeProjectOf(lib).checklists.find((c) => c.id === lib.active?.id) ??
    activeProjectOf(lib).checklists[0];
  const stepId = randomUUID();
  await apply({
    op: 'updateChecklist',
    projectId,
    checklist: {
      ...checklist,
      sections: [
        {
          id: randomUUID(),
          name: 'Stage',
          collapsed: false,
          tasks: [
            {
              id: stepId,
              title: 'Check the plan',
              details: 'See the plan.',
              resources: [{ id: randomUUID(), label: 'Stage plan', kind: 'file', target: picture }],
            },
          ],
        },
      ],
    },
  });
  await apply({ op: 'select', item: { kind: 'checklist', id: checklist.id } });
  await page.getByRole('button', { name: 'Show details' }).click();
  await page.getByText('Stage plan').first().click();

  const viewer = page.locator('[data-vdl="video-viewer"]');
  await viewer.waitFor();
  assert.equal(await page.locator('[data-vdl="video-name"]').textContent(), 'Stage plan');
  const img = viewer.locator('img.vdl-picture');
  await waitFor(async () => (await img.evaluate((e) => e.complete && e.naturalWidth)) > 0, 'the picture');
  await waitFor(async () => Number(await img.getAttribute('data-scale')) < 1, 'the fitted scale');
  const fitted = Number(await img.getAttribute('data-scale'));
  assert.ok(fitted > 0 && fitted < 1, `fitted scale ${fitted}`);
  assert.equal(await img.getAttribute('title'), 'Click or pinch to zoom');
  await app.screenshot(page, 'files-picture-fitted');

  const box = await img.boundingBox();
  await page.mouse.click(box.x + box.width * 0.75, box.y + box.height * 0.25);
  await waitFor(async () => (await img.getAttribute('data-fitted')) === 'false', 'the zoom');
  assert.equal(Number(await img.getAttribute('data-scale')), 1);
  assert.equal(await img.getAttribute('title'), 'Click to fit the window');
  // The clicked point stays under the pointer: the area has scrolled right and down.
  const scrolled = await page.locator('.vdl-picture-area').evaluate((a) => [a.scrollLeft, a.scrollTop]);
  assert.ok(scrolled[0] > 0, `scrolled ${scrolled}`);
  await app.screenshot(page, 'files-picture-zoomed');
  await page.mouse.click(box.x + 10, box.y + 10);
  await waitFor(async () => (await img.getAttribute('data-fitted')) === 'true', 'fitting again');

  await page.keyboard.press('Escape');
  await viewer.waitFor({ state: 'detached' });
});

test('a 200-page PDF opens from the Files section and draws only pages near the view', async () => {
  const manual = join(scratch, 'manual.pdf');
  writeFileSync(manual, pdf(200));
  await apply({
    op: 'addFiles',
    projectId,
    files: [{ id: randomUUID(), label: 'Manual', kind: 'file', target: manual }],
  });
  const row = page.locator(`.vdl-file-row[data-target="${manual}"]`);
  await row.waitFor();
  await app.screenshot(page, 'files-section');
  const started = Date.now();
  await row.locator('.vdl-file-open').click();
  const first = page.locator('canvas[aria-label="Page 1"][data-drawn="true"]');
  await first.waitFor({ timeout: 15000 });
  const firstMs = Date.now() - started;
  assert.equal(await page.locator('.vdl-pdf-sheet').count(), 200);
  const drawn = await page.locator('canvas.vdl-pdf-page[data-drawn="true"]').count();
  assert.ok(drawn >= 1 && drawn <= 6, `${drawn} pages drawn at the top`);
  await app.screenshot(page, 'files-pdf');

  // Far down the document, the first pages are emptied and the pages there drawn.
  await page.locator('.vdl-pdf-area').evaluate((a) => (a.scrollTop = a.scrollHeight / 2));
  await page.locator('canvas[aria-label="Page 100"][data-drawn="true"]').waitFor({ timeout: 10000 });
  await waitFor(
    async () => (await page.locator('canvas[aria-label="Page 1"][data-drawn="true"]').count()) === 0,
    'page 1 emptied',
  );
  const middle = await page.locator('canvas.vdl-pdf-page[data-drawn="true"]').count();
  assert.ok(middle <= 6, `${middle} pages drawn in the middle`);
  console.log(`first page drawn after ${firstMs} ms; ${drawn} drawn at the top, ${middle} in the middle`);
  await page.keyboard.press('Escape');
  await page.locator('[data-vdl="video-viewer"]').waitFor({ state: 'detached' });
});

test('a linked folder lists its files, follows changes on disk and shows missing when gone', async () => {
  const folder = join(scratch, 'Shared');
  mkdirSync(join(folder, 'Plans'), { recursive: true });
  writeFileSync(join(folder, 'budget 10.txt'), 'b');
  writeFileSync(join(folder, 'budget 2.txt'), 'a');
  writeFileSync(join(folder, '.DS_Store'), 'x');
  writeFileSync(join(folder, 'Plans', 'stage.pdf'), pdf(1));
  await apply({ op: 'linkFolder', projectId, path: folder });
  const node = page.locator(`.vdl-linked-folder[data-folder="${folder}"]`);
  await waitFor(async () => (await node.getAttribute('data-status')) === 'ok', 'the scan');
  await node.locator('.vdl-folder-toggle').first().click();
  await node.getByText('budget 2.txt').waitFor();
  const names = await node
    .locator(':scope > .vdl-folder-body > .vdl-file-row .vdl-file-label')
    .allTextContents();
  assert.deepEqual(names, ['budget 2.txt', 'budget 10.txt']);
  await node.getByText('Plans').click();
  await node.getByText('stage.pdf').waitFor();
  await app.screenshot(page, 'files-linked-folder');

  writeFileSync(join(folder, 'added later.txt'), 'new');
  await page.evaluate(() => window.dispatchEvent(new Event('vandrel:linked-folder-changed')));
  await node.getByText('added later.txt').waitFor();

  renameSync(folder, `${folder} moved`);
  await page.evaluate(() => window.dispatchEvent(new Event('vandrel:linked-folder-changed')));
  await node.getByText('Not found on this computer.').waitFor();
  await node.getByRole('button', { name: 'Locate folder…' }).waitFor();
  assert.deepEqual(activeProjectOf(await library()).folders, [folder], 'nothing removed from the project');
  await app.screenshot(page, 'files-linked-folder-missing');
});

test('files dropped onto the window are copied into the attachments and listed', async () => {
  const dropped = join(scratch, 'Run sheet.txt');
  writeFileSync(dropped, 'doors at 7');
  // What the host sends after a native drop: the real paths and the drop point.
  const r = await app.call('main', 'events.emitTo', {
    label: 'main',
    event: 'files:dropped',
    payload: { paths: [dropped], x: 700, y: 400 },
  });
  assert.ok(r.ok, JSON.stringify(r.value));
  const stored = await waitFor(async () => {
    const files = activeProjectOf(await library()).files;
    return files.find((f) => f.label === 'Run sheet.txt');
  }, 'the dropped file in the project');
  assert.match(stored.target, /attachments[\\/][0-9a-f]{16}-Run sheet\.txt$/);
  assert.notEqual(stored.target, dropped);
  await page.locator(`.vdl-file-row[data-target="${stored.target}"]`).waitFor();
});

test('a broken PDF or picture shows the failure message with "Open in default app"', async () => {
  const broken = [
    [join(scratch, 'broken.pdf'), Buffer.from('%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 9 0 R')],
    [join(scratch, 'broken.png'), Buffer.from('not a picture at all')],
  ];
  for (const [path, bytes] of broken) writeFileSync(path, bytes);
  await apply({
    op: 'addFiles',
    projectId,
    files: broken.map(([path]) => ({
      id: randomUUID(),
      label: path.split('/').pop(),
      kind: 'file',
      target: path,
    })),
  });
  for (const [path] of broken) {
    await page.locator(`.vdl-file-row[data-target="${path}"] .vdl-file-open`).click();
    const failed = page.locator('[data-vdl="video-failed"]');
    await failed.waitFor({ timeout: 10000 });
    assert.match(await failed.textContent(), /This file's format can't be shown here\./);
    assert.equal(await failed.getByRole('button', { name: 'Open in default app' }).count(), 1);
    if (path.endsWith('.pdf')) await app.screenshot(page, 'files-pdf-failed');
    await page.locator('[data-vdl="video-close"]').click();
    await page.locator('[data-vdl="video-viewer"]').waitFor({ state: 'detached' });
  }
});

test('linking a folder, then dropping a file with a taken name on it and keeping both', async () => {
  const folder = join(scratch, 'Team share');
  mkdirSync(folder);
  writeFileSync(join(folder, 'Plan.pdf'), 'theirs');
  const mine = join(scratch, 'mine');
  mkdirSync(mine);
  writeFileSync(join(mine, 'plan.pdf'), 'mine');

  writeFileSync(dialogScript, `${JSON.stringify(folder)}\n"Keep both"\n`);
  await page.getByRole('button', { name: 'Link a folder', exact: true }).click();
  const node = page.locator(`.vdl-linked-folder[data-folder="${folder}"]`);
  await waitFor(
    async () => (await node.getAttribute('data-status').catch(() => null)) === 'ok',
    'the linked folder',
  );
  assert.ok(activeProjectOf(await library()).folders.includes(folder));

  // Files dragged in from the computer show the folder's drop zone; the host then
  // delivers the drop with its real paths at the drop point.
  await page.evaluate(() => {
    const dt = new DataTransfer();
    dt.items.add(new File(['x'], 'plan.pdf'));
    window.dispatchEvent(new DragEvent('dragover', { dataTransfer: dt, bubbles: true, cancelable: true }));
  });
  const zone = page.locator('.vdl-folder-drop', { hasText: 'Drop to copy into Team share' });
  await zone.waitFor();
  await zone.evaluate((e) => e.scrollIntoView({ block: 'center' }));
  await app.screenshot(page, 'files-folder-drop-zone');
  const box = await zone.boundingBox();
  const before = asked().length;
  const r = await app.call('main', 'events.emitTo', {
    label: 'main',
    event: 'files:dropped',
    payload: { paths: [join(mine, 'plan.pdf')], x: box.x + box.width / 2, y: box.y + box.height / 2 },
  });
  assert.ok(r.ok);
  await waitFor(() => existsSync(join(folder, 'plan 2.pdf')), 'the kept copy').catch((e) => {
    console.log(JSON.stringify(asked()), readdirSync(folder), app.stderr().slice(-2000));
    throw e;
  });
  const question = asked()
    .slice(before)
    .find((q) => q.title === 'A file with that name');
  assert.ok(question, JSON.stringify(asked()));
  assert.equal(question.text, '“Team share” already has “plan.pdf”. Replace it with this one, or keep both?');
  assert.equal(readFileSync(join(folder, 'Plan.pdf'), 'utf8'), 'theirs');
  assert.equal(readFileSync(join(folder, 'plan 2.pdf'), 'utf8'), 'mine');
  assert.deepEqual(readdirSync(folder).sort(), ['Plan.pdf', 'plan 2.pdf']);
  // The copy announces the change, so the folder is read again and lists it.
  await node.locator('.vdl-folder-toggle').first().click();
  await node.getByText('plan 2.pdf').waitFor();
});

test('"Add a file" keeps the file where it is and adds it once', async () => {
  const path = join(scratch, 'Floor plan.png');
  writeFileSync(path, png(40, 30));
  writeFileSync(dialogScript, `${JSON.stringify([path])}\n${JSON.stringify([path])}\n`);
  const before = asked().length;
  for (let i = 0; i < 2; i++) {
    await page.getByRole('button', { name: 'Add a file', exact: true }).click();
    await waitFor(() => asked().length === before + i + 1, 'the open dialog');
  }
  assert.equal(asked()[before].title, 'Add a file to this project');
  const row = page.locator(`.vdl-file-row[data-target="${path}"]`);
  await row.waitFor();
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(await row.count(), 1);
  const files = activeProjectOf(await library()).files.filter((f) => f.target === path);
  assert.equal(files.length, 1);
  assert.equal(files[0].label, 'Floor plan.png');
});
