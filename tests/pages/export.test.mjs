// Exported web pages opened in Debian's Chromium: the page script and the project
// navigation script at work on pages written by vandrel-cli export-page.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser } from './browser.mjs';
import { artifacts, exportPage, makeLibrary, newDataFolder } from './export-fixture.mjs';

let browser;
let context;
let dir;
let library;
before(async () => {
  browser = await launchBrowser();
  // One context for the whole file: exported pages share the file origin's storage, as
  // they do in a user's browser.
  context = await browser.newContext({ viewport: { width: 1100, height: 900 } });
  dir = newDataFolder();
  library = makeLibrary(dir);
  mkdirSync(artifacts, { recursive: true });
});
after(async () => {
  await browser?.close();
});

async function open(url) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  // Pages work offline: nothing but the file itself and its data addresses is loaded.
  page.on('request', (r) => {
    if (!/^(file|data):/.test(r.url())) errors.push(`request to ${r.url()}`);
  });
  await page.goto(url);
  page.errors = errors;
  return page;
}

const step = (page, id) => page.locator(`[data-vdl="step"][data-id="${id}"]`);
const box = (page, id) => step(page, id).locator('[data-vdl="step-check"]');
const tally = (page) => page.locator('[data-vdl="tally-done"]').first().textContent();

test('ticks survive a reload, stay per export, and drive tallies, counts and check-all', async () => {
  const first = exportPage(dir, library, ['--checklist', 'c1', '--export-id', 'first'], 'first.html');
  const second = exportPage(dir, library, ['--checklist', 'c1', '--export-id', 'second'], 'second.html');
  const page = await open(first);
  const s1 = page.locator('[data-vdl="section"][data-id="s1"]');
  const checkAll = s1.locator('[data-vdl="check-all"]');
  assert.equal(await page.locator('[data-vdl="uncheck-all"]').isHidden(), true);

  await box(page, 't1').check();
  assert.equal(await tally(page), '1');
  assert.equal(await step(page, 't1').getAttribute('data-done'), '');
  assert.equal(await page.locator('[data-vdl="tick"]').first().getAttribute('data-done'), '');
  assert.equal(await s1.locator('[data-vdl="section-count"]').textContent(), '1/3');
  assert.equal(await checkAll.evaluate((b) => b.indeterminate), true);
  assert.equal(await page.locator('[data-vdl="uncheck-all"]').isVisible(), true);

  // The check-all box ticks the rest of its section; the count is then complete.
  await checkAll.click();
  assert.equal(await tally(page), '3');
  // Clicking the box in the section head does not fold the section.
  assert.equal(await s1.locator('[data-vdl="section-fold"]').evaluate((d) => d.open), true);
  assert.equal(await checkAll.evaluate((b) => b.checked && !b.indeterminate), true);
  assert.equal(await s1.locator('[data-vdl="section-count"]').getAttribute('data-complete'), '');
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('vandrel:first:c1'))), {
    t1: true,
    t2: true,
    t3: true,
    t4: false,
  });

  await page.reload();
  assert.equal(await tally(page), '3');
  assert.equal(await box(page, 't2').isChecked(), true);

  // A second export of the same checklist starts with nothing ticked.
  const other = await open(second);
  assert.equal(await tally(other), '0');
  assert.equal(await box(other, 't1').isChecked(), false);
  await other.close();

  // Uncheck all clears every box and is hidden again.
  await page.locator('[data-vdl="uncheck-all"]').click();
  assert.equal(await tally(page), '0');
  assert.equal(await page.locator('[data-vdl="uncheck-all"]').isHidden(), true);
  assert.equal(await checkAll.evaluate((b) => b.checked || b.indeterminate), false);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a stored entry that cannot be read counts as empty', async () => {
  const url = exportPage(dir, library, ['--checklist', 'c1', '--export-id', 'broken'], 'broken.html');
  const page = await open(url);
  await page.evaluate(() => localStorage.setItem('vandrel:broken:c1', '{not json'));
  await page.reload();
  assert.equal(await tally(page), '0');
  await box(page, 't3').check();
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('vandrel:broken:c1'))).t3, true);
  await page.close();
});

test('the details switch, step folds and picture switches', async () => {
  const page = await open(exportPage(dir, library, ['--checklist', 'c1'], 'details.html'));
  const toggle = page.locator('[data-vdl="details-toggle"]');
  const folds = page.locator('[data-vdl="step"] [data-vdl="step-fold"]');
  const openFolds = () => folds.evaluateAll((f) => f.filter((d) => d.open).length);
  assert.equal(await openFolds(), 3); // every step with an explanation, the folded section's too
  await toggle.click();
  assert.equal(await toggle.textContent(), 'Show details');
  assert.equal(await toggle.getAttribute('title'), "Show every step's details");
  assert.equal(await toggle.getAttribute('aria-pressed'), 'true');
  assert.equal(await openFolds(), 0);
  // Sections are left as they are.
  assert.equal(
    await page
      .locator('[data-vdl="section"][data-id="s2"] [data-vdl="section-fold"]')
      .evaluate((d) => d.open),
    false,
  );
  await toggle.click();
  assert.equal(await toggle.textContent(), 'Hide details');
  assert.equal(await openFolds(), 3);

  // Ticking a step does not fold it; a step without explanation does not fold at all.
  await box(page, 't1').check();
  await step(page, 't3').locator('.vdl-step-title').click();
  assert.equal(
    await step(page, 't3')
      .locator('[data-vdl="step-fold"]')
      .evaluate((d) => d.open),
    false,
  );
  assert.equal(await step(page, 't3').locator('[data-vdl="step-body"]').count(), 0);
  await step(page, 't2').locator('.vdl-step-title').click();
  assert.equal(
    await step(page, 't2')
      .locator('[data-vdl="step-fold"]')
      .evaluate((d) => d.open),
    false,
  );
  await step(page, 't2').locator('.vdl-step-title').click();
  assert.equal(
    await step(page, 't1')
      .locator('[data-vdl="step-fold"]')
      .evaluate((d) => d.open),
    true,
  );

  // Picture switch of step t1: hides its picture behind a placeholder, which peeks.
  const t1 = step(page, 't1');
  const img = t1.locator('img');
  const stand = t1.locator('.picture-stand');
  const sw = t1.locator('[data-vdl="pictures"]');
  assert.equal(await img.isVisible(), true);
  assert.equal(await stand.isHidden(), true);
  await sw.click();
  assert.equal(await sw.getAttribute('aria-pressed'), 'true');
  assert.equal(await sw.getAttribute('title'), 'Show the pictures');
  assert.equal(await img.isHidden(), true);
  assert.equal((await stand.textContent()).trim(), 'Stage plan');
  assert.equal(
    await step(page, 't1')
      .locator('[data-vdl="step-fold"]')
      .evaluate((d) => d.open),
    true,
  );
  await stand.click();
  assert.equal(await img.isVisible(), true);
  await page.locator('[data-vdl="title"]').click();
  assert.equal(await img.isHidden(), true);
  await stand.click();
  await page.keyboard.press('Escape');
  assert.equal(await img.isHidden(), true);
  await sw.click();
  assert.equal(await img.isVisible(), true);
  assert.equal(await sw.getAttribute('aria-label'), 'Hide the pictures');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('doc folds and the fold switch; printing opens closed folds and closes them again', async () => {
  const page = await open(exportPage(dir, library, ['--doc', 'd1'], 'doc.html'));
  const toggle = page.locator('[data-vdl="fold-toggle"]');
  const folds = page.locator('details[data-fold]');
  assert.equal(await folds.count(), 3);
  assert.equal(await toggle.textContent(), 'Fold all');
  await toggle.click();
  assert.equal(await toggle.textContent(), 'Open all');
  assert.equal(await toggle.getAttribute('aria-pressed'), 'true');
  assert.equal(await toggle.getAttribute('title'), 'Open every section');
  // Opening one fold by hand redraws the switch.
  await folds.first().locator('summary').click();
  // The details element reports its toggle after the click has returned.
  await page.waitForFunction(
    () => document.querySelector('[data-vdl="fold-toggle"]').textContent === 'Fold all',
  );
  assert.equal(await toggle.textContent(), 'Fold all');
  await toggle.click();
  assert.equal(await folds.evaluateAll((f) => f.every((d) => !d.open)), true);

  await page.emulateMedia({ media: 'print' });
  await page.waitForFunction(() => [...document.querySelectorAll('details')].every((d) => d.open));
  await page.emulateMedia({ media: 'screen' });
  await page.waitForFunction(() =>
    [...document.querySelectorAll('details[data-fold]')].every((d) => !d.open),
  );
  await toggle.click();
  assert.equal(await folds.evaluateAll((f) => f.every((d) => d.open)), true);
  await page.screenshot({ path: join(artifacts, 'export-doc.png') });
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('project navigation: data-start, fragments, progress in the sidebar', async () => {
  const url = exportPage(dir, library, ['--linked', 'doc/d1', '--kicker', 'Sunday'], 'linked.html');
  const page = await open(url);
  const shown = () => page.locator('.item:not([hidden])').evaluateAll((i) => i.map((e) => e.id));
  const active = () => page.locator('.nav-row.active').getAttribute('data-for');
  assert.deepEqual(await shown(), ['d1']);
  assert.equal(await active(), 'd1');
  assert.equal(await page.title(), 'How the sound is wired — Sunday');

  // A link from the doc to a checklist of the page jumps to it.
  await page.locator('#d1 a[href="#c1"]').click();
  await page.waitForFunction(() => location.hash === '#c1');
  assert.deepEqual(await shown(), ['c1']);
  assert.equal(await active(), 'c1');

  // Ticking updates the sidebar's progress through "vdl:progress".
  const progress = page.locator('.nav-progress[data-for="c1"]');
  assert.equal(await progress.textContent(), '0/4');
  await box(page, 't2').check();
  assert.equal(await progress.textContent(), '1/4');
  const events = await page.evaluate(
    () =>
      new Promise((resolve) => {
        document.addEventListener('vdl:progress', (e) => resolve(e.detail), { once: true });
        document.querySelector('#c1 [data-vdl="section"][data-id="s1"] [data-vdl="check-all"]').click();
      }),
  );
  assert.deepEqual(events, { id: 'c1', done: 3, total: 4 });
  assert.equal(await progress.textContent(), '3/4');

  // A fragment naming a heading inside the doc shows the doc and opens its fold.
  await page.evaluate(() => {
    document.querySelectorAll('#d1 details[data-fold]').forEach((d) => (d.open = false));
    location.hash = '#d1-section-2';
  });
  await page.waitForFunction(() => !document.getElementById('d1').hidden);
  assert.deepEqual(await shown(), ['d1']);
  assert.equal(await page.locator('#d1-section-2').evaluate((h) => h.closest('details').open), true);

  // A fragment naming nothing shows the start item.
  await page.evaluate(() => (location.hash = '#nothing-here'));
  await page.waitForFunction(() => location.hash === '#nothing-here');
  assert.deepEqual(await shown(), ['d1']);

  // Opened with a fragment: that item at once.
  const direct = await open(`${url}#c1`);
  assert.deepEqual(await direct.locator('.item:not([hidden])').evaluateAll((i) => i.map((e) => e.id)), [
    'c1',
  ]);
  // The linked-items page holds only what the doc reaches.
  assert.equal(await direct.locator('#c2').count(), 0);
  await direct.close();
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the divider clamps, remembers and resets the sidebar width', async () => {
  const url = exportPage(dir, library, ['--project', 'p1'], 'project.html');
  const page = await open(url);
  const width = () => page.locator('.sidebar').evaluate((e) => Math.round(e.getBoundingClientRect().width));
  assert.deepEqual(await page.locator('.item:not([hidden])').evaluateAll((i) => i.map((e) => e.id)), ['c1']);
  assert.equal(await width(), 260);
  const divider = page.locator('[data-vdl="resizer"]');
  const boxAt = await divider.boundingBox();
  await page.mouse.move(boxAt.x + 2, boxAt.y + 100);
  await page.mouse.down();
  await page.mouse.move(900, boxAt.y + 100);
  await page.mouse.up();
  assert.equal(await width(), 460);
  assert.equal(await page.evaluate(() => localStorage.getItem('vandrel:export-sidebar-width')), '460');
  await page.mouse.move(462, boxAt.y + 100);
  await page.mouse.down();
  await page.mouse.move(50, boxAt.y + 100);
  await page.mouse.up();
  assert.equal(await width(), 190);
  await page.reload();
  assert.equal(await width(), 190);
  await page.screenshot({ path: join(artifacts, 'export-project.png') });
  await page.locator('[data-vdl="resizer"]').dblclick();
  assert.equal(await width(), 260);
  assert.equal(await page.evaluate(() => localStorage.getItem('vandrel:export-sidebar-width')), null);
  // A stored width of 0 or text that is not a number leaves the style sheet's width.
  for (const stored of ['0', 'wide']) {
    await page.evaluate((v) => localStorage.setItem('vandrel:export-sidebar-width', v), stored);
    await page.reload();
    assert.equal(await width(), 260);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a video link opens in the page viewer, which closes with Escape', async () => {
  const page = await open(
    exportPage(dir, library, ['--checklist', 'c1', '--attachments', 'embed'], 'video.html'),
  );
  const viewer = page.locator('[data-vdl="video-viewer"]');
  assert.equal(await viewer.isHidden(), true);
  const link = step(page, 't4').locator('a', { hasText: 'the clip' });
  assert.match(await link.getAttribute('href'), /^data:video\/mp4;base64,/);
  await page.locator('[data-vdl="section"][data-id="s2"] summary').first().click();
  await link.click();
  assert.equal(await viewer.isVisible(), true);
  assert.equal(await page.locator('[data-vdl="video-name"]').textContent(), 'the clip');
  assert.match(
    await page.locator('[data-vdl="video-open"]').first().getAttribute('href'),
    /^data:video\/mp4/,
  );
  // The bytes are no video: the failure box shows with its own "Open file" link.
  await page.locator('[data-vdl="video-failed"]').waitFor({ state: 'visible' });
  assert.equal(await page.locator('[data-vdl="video-player"]').isHidden(), true);
  await page.keyboard.press('Escape');
  assert.equal(await viewer.isHidden(), true);
  assert.equal(await page.locator('[data-vdl="video-player"]').getAttribute('src'), null);
  // The embedded PDF resource downloads under its label.
  assert.equal(await step(page, 't2').locator('a.vdl-resource').count(), 0); // no such file on disk
  assert.deepEqual(page.errors, []);
  await page.close();
});
