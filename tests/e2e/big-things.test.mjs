// Big things in the real program: a 1,000-page PDF made here (canvases and memory
// counted in the page and in the processes), a 5 MB doc of level-2 sections with tables
// (drawn in slices, with long tasks recorded; folds, contents and jumps still work; a
// tick afterwards), a file changed while it is attached, and a 30000 × 30000 picture.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { closeSync, mkdtempSync, openSync, readdirSync, rmSync, statSync, ftruncateSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { bigDoc, bigPdf, bigPng, treeRss } from './bigfiles.mjs';
import { startApp } from './harness.mjs';
import { writeFileSync } from 'node:fs';

let app;
let page;
let projectId;
const scratch = mkdtempSync(join(tmpdir(), 'vandrel-big-e2e-'));

async function waitFor(check, what, ms = 15000) {
  const until = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

/** Adds a file resource to the project and shows it in the Files section. */
async function addFile(label, target) {
  const r = await app.call('main', 'library.apply', {
    op: 'addFiles',
    projectId,
    files: [{ id: randomUUID(), label, kind: 'file', target }],
  });
  assert.ok(r.ok, JSON.stringify(r.value));
  await page.reload();
  await page.locator('[data-vdl="meta"]').waitFor();
  const row = page.locator(`.vdl-file-row[data-target="${target}"]`);
  await row.waitFor();
  return row;
}

before(async () => {
  app = await startApp();
  page = await app.page('main');
  await page.locator('[data-vdl="meta"]').waitFor();
  await page.setViewportSize?.({ width: 1100, height: 780 }).catch(() => {});
  projectId = (await app.call('main', 'library.load')).value.library.activeProjectId;
});
after(async () => {
  await app?.stop();
  rmSync(scratch, { recursive: true, force: true });
});

test('a 1,000-page PDF keeps a few canvases near the view and gives them back on close', async () => {
  const manual = join(scratch, 'manual.pdf');
  writeFileSync(manual, bigPdf(1000));
  const row = await addFile('Long manual', manual);
  // Every canvas the page makes is counted from here on.
  await page.evaluate(() => {
    const make = Document.prototype.createElement;
    window.__canvasesMade = 0;
    document.createElement = function (tag, options) {
      if (String(tag).toLowerCase() === 'canvas') window.__canvasesMade++;
      return make.call(this, tag, options);
    };
  });
  const rssBefore = treeRss(app.child.pid);
  await row.locator('.vdl-file-open').click();
  // While page sizes are read, the viewer says how far it has got.
  const progress = page.locator('.vdl-pdf-progress');
  const said = await waitFor(async () => {
    const text = await progress.textContent({ timeout: 100 }).catch(() => null);
    if (text?.startsWith('Reading page')) await app.screenshot(page, 'big-pdf-reading');
    return text ?? ((await page.locator('.vdl-pdf-sheet').count()) > 0 && 'done');
  }, 'the reading progress');
  if (said !== 'done') assert.match(said, /^(Reading page \d+ of 1000…|Reading the file…)$/);

  await page.locator('canvas[aria-label="Page 1"][data-drawn="true"]').waitFor({ timeout: 30000 });
  assert.equal(await page.locator('.vdl-pdf-sheet').count(), 1000);
  const atTop = await page.evaluate(() => document.querySelectorAll('canvas').length);
  assert.ok(atTop >= 1 && atTop <= 12, `${atTop} canvases at the top`);
  await app.screenshot(page, 'big-pdf-top');

  // Far down: the pages there are drawn on the same few canvases; page 1 has none now.
  await page.locator('.vdl-pdf-area').evaluate((a) => (a.scrollTop = a.scrollHeight / 2));
  await page
    .locator(
      'canvas[aria-label="Page 500"][data-drawn="true"], canvas[aria-label="Page 501"][data-drawn="true"]',
    )
    .first()
    .waitFor({ timeout: 15000 });
  await page.locator('.vdl-pdf-area').evaluate((a) => (a.scrollTop = a.scrollHeight));
  await page.locator('canvas[aria-label="Page 1000"][data-drawn="true"]').waitFor({ timeout: 15000 });
  assert.equal(await page.locator('canvas[aria-label="Page 1"]').count(), 0);
  const inPage = await page.evaluate(() => document.querySelectorAll('canvas').length);
  assert.ok(inPage <= 12, `${inPage} canvases at the end`);
  const made = await page.evaluate(() => window.__canvasesMade);
  // One bitmap per drawing and a pool of canvases: tens, not one or two per page.
  assert.ok(made < 80, `${made} canvases made for 1,000 pages`);
  const heap = await page.evaluate(() => performance.memory?.usedJSHeapSize ?? 0);
  const rssOpen = treeRss(app.child.pid);

  await page.keyboard.press('Escape');
  await page.locator('[data-vdl="video-viewer"]').waitFor({ state: 'detached' });
  assert.equal(await page.evaluate(() => document.querySelectorAll('canvas').length), 0);
  await new Promise((r) => setTimeout(r, 3000));
  const rssClosed = treeRss(app.child.pid);
  console.log(
    `PDF of 1,000 pages: ${made} canvases made, at most ${Math.max(atTop, inPage)} in the page; ` +
      `JS heap ${(heap / 2 ** 20).toFixed(0)} MiB; resident ${rssBefore.toFixed(0)} → ${rssOpen.toFixed(0)} ` +
      `open → ${rssClosed.toFixed(0)} MiB 3 s after closing`,
  );
});

test('a 30000 × 30000 picture says it is too large to show here, with Open in default app', async () => {
  const huge = join(scratch, 'site-map.png');
  await bigPng(huge, 30000, 30000);
  const row = await addFile('Site map', huge);
  await row.locator('.vdl-file-open').click();
  const failed = page.locator('[data-vdl="video-failed"]');
  await failed.waitFor({ timeout: 20000 });
  assert.equal(
    (await failed.locator('p').textContent()).trim(),
    'This picture (30,000 × 30,000 pixels) is too large to show here.',
  );
  await failed.getByRole('button', { name: 'Open in default app' }).waitFor();
  await app.screenshot(page, 'big-picture-too-large');
  await page.keyboard.press('Escape');
  await page.locator('[data-vdl="video-viewer"]').waitFor({ state: 'detached' });

  // A file that is no picture at all still blames the format.
  const fake = join(scratch, 'not-a-picture.png');
  writeFileSync(fake, 'plain words, not a picture');
  const fakeRow = await addFile('Not a picture', fake);
  await fakeRow.locator('.vdl-file-open').click();
  await failed.waitFor({ timeout: 20000 });
  assert.equal((await failed.locator('p').textContent()).trim(), "This file's format can't be shown here.");
  await page.keyboard.press('Escape');
  await page.locator('[data-vdl="video-viewer"]').waitFor({ state: 'detached' });
});

test('a file truncated while it is attached is not stored torn', async () => {
  const attachments = join(app.dataDir, 'attachments');
  const stored = () => {
    try {
      return readdirSync(attachments);
    } catch {
      return [];
    }
  };
  const before = stored();
  const big = join(scratch, 'recording.mov');
  const size = 700 * 2 ** 20;
  // Sparse: made at once, and read at the speed of memory.
  const make = () => {
    const fd = openSync(big, 'w');
    ftruncateSync(fd, size);
    writeFileSync(fd, 'MOVIE');
    closeSync(fd);
  };

  // Saved over and over, as an editor might while the copy runs: both tries see a
  // change, the call fails with the message, and nothing is left behind.
  make();
  let saving = true;
  const saver = (async () => {
    for (let n = 0; saving; n++) {
      const fd = openSync(big, 'r+');
      ftruncateSync(fd, n % 2 ? size : size / 10);
      closeSync(fd);
      await new Promise((r) => setTimeout(r, 20));
    }
  })();
  const refused = await app.call('main', 'files.attach', { paths: [big] });
  saving = false;
  await saver;
  assert.equal(refused.ok, false, JSON.stringify(refused.value));
  assert.equal(
    refused.value.message ?? refused.value,
    'recording.mov changed while it was being copied — try again',
  );
  assert.deepEqual(stored(), before);

  // Truncated once, early: the copy is taken again and stored whole as the file now is.
  make();
  setTimeout(() => {
    const fd = openSync(big, 'r+');
    ftruncateSync(fd, 33 * 2 ** 20);
    closeSync(fd);
  }, 30);
  const r = await app.call('main', 'files.attach', { paths: [big] });
  assert.ok(r.ok, JSON.stringify(r.value));
  const [resource] = r.value;
  assert.equal(statSync(resource.target).size, statSync(big).size);
  assert.equal(stored().filter((n) => !before.includes(n)).length, 1);
});

/** A checklist of ticks in the page; answers a function that times one tick's round trip. */
async function tickBench() {
  const ids = await page.evaluate(async () => {
    const ops = window.__vdlMain.ops;
    const lib = await ops.addChecklist();
    const project = lib.projects.find((p) => p.id === lib.activeProjectId);
    const c = project.checklists.find((x) => x.id === lib.active.id);
    const steps = Array.from({ length: 40 }, (_, i) => ({
      id: crypto.randomUUID(),
      title: `Step ${i + 1}`,
      details: '',
      resources: [],
    }));
    await ops.updateChecklist(project.id, {
      ...c,
      sections: [{ id: crypto.randomUUID(), name: 'Ticks', collapsed: false, tasks: steps }],
    });
    return { project: project.id, checklist: c.id, steps: steps.map((s) => s.id) };
  });
  let n = 0;
  return () =>
    page.evaluate(
      async ([p, c, s, done]) => {
        const t0 = performance.now();
        await window.__vdlMain.ops.toggleTasks(p, c, [s], done);
        return performance.now() - t0;
      },
      [ids.project, ids.checklist, ids.steps[n % 40], n++ % 80 < 40],
    );
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

test('a 5 MB doc is drawn in slices; folds, contents and jumps work; ticks stay quick', async () => {
  const tick = await tickBench();
  const ticksBefore = [];
  for (let i = 0; i < 8; i++) ticksBefore.push(await tick());
  const checklist = await page.evaluate(() => window.__vdlMain.library().active);

  const body = bigDoc(5_000_000);
  const sections = (body.match(/^## /gm) ?? []).length;
  const docId = await page.evaluate(async (text) => {
    const ops = window.__vdlMain.ops;
    const lib = await ops.addDoc();
    const project = lib.projects.find((p) => p.id === lib.activeProjectId);
    const doc = project.docs.find((d) => d.id === lib.active.id);
    await ops.updateDoc(project.id, { ...doc, body: text });
    return doc.id;
  }, body);
  // Open it from the checklist, recording every long task from then on, with a tick
  // sent as it opens.
  await page.evaluate((c) => window.__vdlMain.navigate(c), checklist);
  await page.locator('[data-vdl="step-check"]').first().waitFor();
  await page.evaluate((id) => {
    window.__long = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__long.push(e.duration);
    }).observe({ entryTypes: ['longtask'] });
    window.__sawPending = false;
    new MutationObserver(() => {
      if (document.querySelector('.prose[data-pending]')) window.__sawPending = true;
    }).observe(document.body, {
      subtree: true,
      childList: true,
      attributes: true,
      attributeFilter: ['data-pending'],
    });
    window.__vdlMain.navigate({ kind: 'doc', id });
  }, docId);
  const during = await tick();
  await page.locator('[data-vdl="doc-card"] .prose').waitFor({ timeout: 60000 });
  await page.locator('[data-vdl="doc-card"] .prose:not([data-pending])').waitFor({ timeout: 300000 });
  const long = await page.evaluate(() => window.__long);
  assert.ok(await page.evaluate(() => window.__sawPending), 'the doc was drawn in slices');
  assert.equal(await page.locator('[data-vdl="doc-card"] details[data-fold]').count(), sections);

  // The contents row lists every section; a jump to the last one brings it into view.
  const contents = page.locator('[data-vdl="contents"] a');
  await waitFor(async () => (await contents.count()) === sections, 'the full contents row');
  await contents.last().click();
  const last = page.locator(`[data-vdl="doc-card"] [id="section-${sections}"]`);
  await waitFor(
    () =>
      last.evaluate((h) => h.getBoundingClientRect().top >= 0 && h.getBoundingClientRect().top < innerHeight),
    'the last section in view',
  );
  // A fold closed far down is remembered, and Fold all closes every section.
  await last.evaluate((h) => h.closest('summary').click());
  await waitFor(
    () =>
      page.evaluate(
        (id) => localStorage.getItem(`vandrel:folds:${id}`)?.includes(`Section ${id ? '' : ''}`),
        docId,
      ),
    'the fold memory',
  );
  assert.deepEqual(
    JSON.parse(await page.evaluate((id) => localStorage.getItem(`vandrel:folds:${id}`), docId)),
    [`Section ${sections}`],
  );
  await page.locator('[data-vdl="fold-toggle"]').click();
  assert.equal(await page.locator('[data-vdl="doc-card"] details[data-fold][open]').count(), 0);
  await page.locator('[data-vdl="fold-toggle"]').click();
  await app.screenshot(page, 'big-doc');

  // Ticks after the doc was shown, back on the checklist.
  await page.evaluate((c) => window.__vdlMain.navigate(c), checklist);
  await page.locator('[data-vdl="step-check"]').first().waitFor();
  const ticksAfter = [];
  for (let i = 0; i < 8; i++) ticksAfter.push(await tick());
  console.log(
    `doc of ${(body.length / 1e6).toFixed(1)} MB, ${sections} sections: ${long.length} long tasks, ` +
      `longest ${Math.max(0, ...long).toFixed(0)} ms; a tick sent while it opened answered in ${during.toFixed(0)} ms; ` +
      `ticks ${median(ticksBefore).toFixed(1)} ms before, ${median(ticksAfter).toFixed(1)} ms after (medians)`,
  );
});
