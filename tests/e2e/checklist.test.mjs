// The checklist page in the real program: ticking, runs, the meta row, folding,
// pictures. Checklists are set up through the library service, then the page is
// read and driven by its data-vdl parts and visible texts.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startApp } from './harness.mjs';

import { png } from './png.mjs';

const step = (title, details = '') => ({ id: randomUUID(), title, details, resources: [] });
const section = (name, tasks, collapsed = false) => ({ id: randomUUID(), name, collapsed, tasks });

let app;
let page;
let projectId;
let checklistId;

async function library() {
  const r = await app.call('main', 'library.load');
  assert.ok(r.ok, JSON.stringify(r.value));
  return r.value.library;
}

function activeChecklist(lib) {
  const project = lib.projects.find((p) => p.id === lib.activeProjectId);
  const checklist = project.checklists.find((c) => c.id === checklistId);
  const runs = (project.runs ?? []).filter((r) => r.checklistId === checklistId);
  return { project, checklist, runs };
}

/** Replaces the active checklist's content and shows it afresh. */
async function show(sections, extra = {}) {
  const lib = await library();
  const { checklist } = activeChecklist(lib);
  const next = { ...checklist, description: '', resources: [], ...extra, sections };
  const r = await app.call('main', 'library.apply', { op: 'updateChecklist', projectId, checklist: next });
  assert.ok(r.ok, JSON.stringify(r.value));
  await page.reload();
  await page.locator('[data-vdl="meta"]').waitFor();
  return next;
}

async function waitFor(check, what) {
  const until = Date.now() + 5000;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

const stepRow = (id) => page.locator(`[data-vdl="step"][data-id="${id}"]`);
/** Ticks a step's box: the box shows the library's answer, which may take a moment. */
async function tickBox(box) {
  await box.click();
  await waitFor(() => box.isChecked(), 'the tick');
}
const isOpen = (locator) => locator.evaluate((e) => e.open);

async function boot(options) {
  app = await startApp(options);
  page = await app.page('main');
  await page.locator('[data-vdl="meta"]').waitFor();
  const lib = await library();
  projectId = lib.activeProjectId;
  checklistId ??= lib.projects.find((p) => p.id === projectId).checklists[0].id;
}

before(async () => {
  await boot();
});
after(async () => {
  await app?.stop();
});

test('the sample checklist reads as a finished page', async () => {
  await page.setViewportSize?.({ width: 1040, height: 760 }).catch(() => {});
  await page.getByText('Sunday Service Setup').first().waitFor();
  assert.equal(await page.locator('[data-vdl="tally-done"]').textContent(), '0');
  assert.equal(await page.locator('[data-vdl="tick"]').count(), 4);
  assert.deepEqual(await page.locator('[data-vdl="section-count"]').allTextContents(), ['0/2', '0/2']);
  // Numbers run on across sections.
  assert.deepEqual(await page.locator('[data-vdl="step"] .vdl-step-face').allTextContents(), [
    '1',
    '2',
    '3',
    '4',
  ]);
  await tickBox(page.locator('[data-vdl="step-check"]').first());
  await page.locator('[data-vdl="tally-done"]', { hasText: '1' }).waitFor();
  await app.screenshot(page, 'checklist-sample');
  await page.getByRole('button', { name: 'Show details' }).click();
  await page.locator('[data-vdl="step-body"] .prose').first().waitFor();
  await page.getByRole('button', { name: 'Hide details' }).waitFor();
  await app.screenshot(page, 'checklist-sample-details');
  await page.locator('[data-vdl="uncheck-all"]').click();
});

test('ticking starts the first run, Uncheck all keeps it, and the ticks survive a restart', async () => {
  const a = step('Alpha');
  const b = step('Beta');
  // A checklist of its own, never worked through; the later tests use it too.
  const added = await app.call('main', 'library.apply', { op: 'addChecklist' });
  assert.ok(added.ok, JSON.stringify(added.value));
  const lib = await library();
  assert.equal(lib.active?.kind, 'checklist');
  assert.notEqual(lib.active.id, checklistId, 'the new checklist is shown');
  checklistId = lib.active.id;
  const old = checklistId;
  await show([section('', [a, b])]);
  assert.equal(activeChecklist(await library()).runs.length, 0, 'a checklist never worked through');
  await tickBox(stepRow(a.id).locator('[data-vdl="step-check"]'));
  const runs = await waitFor(async () => {
    const rs = activeChecklist(await library()).runs;
    return rs.find((x) => x.done.includes(a.id)) ? rs : null;
  }, 'the tick to reach the library');
  const run = runs.find((x) => x.done.includes(a.id));
  assert.deepEqual(run.done, [a.id]);
  assert.equal(runs.length, 1, 'the first tick starts the first run');

  await tickBox(stepRow(b.id).locator('[data-vdl="step-check"]'));
  await page.locator('[data-vdl="uncheck-all"]').click();
  await page.locator('[data-vdl="tally-done"]', { hasText: '0' }).waitFor();
  const after = await waitFor(async () => {
    const rs = activeChecklist(await library()).runs;
    const same = rs.find((x) => x.id === run.id);
    return same && same.done.length === 0 ? rs : null;
  }, 'Uncheck all to reach the library');
  assert.equal(after.length, runs.length, 'Uncheck all starts no new run');
  assert.equal(await page.locator('[data-vdl="uncheck-all"]').isHidden(), true);

  await tickBox(stepRow(b.id).locator('[data-vdl="step-check"]'));
  await waitFor(
    async () => activeChecklist(await library()).runs.some((x) => x.done.includes(b.id)),
    'the tick',
  );
  const dataHome = app.dataHome;
  await app.stop({ keepData: true });
  await boot({ dataHome });
  assert.equal(checklistId, old);
  await stepRow(b.id).waitFor();
  assert.equal(await stepRow(b.id).getAttribute('data-done'), '');
  assert.equal(await stepRow(a.id).getAttribute('data-done'), null);
  assert.equal(await page.locator('[data-vdl="tally-done"]').textContent(), '1');
});

describe('the meta row', () => {
  test('40 steps show 40 ticks, 41 show a bar', async () => {
    await show([
      section(
        '',
        Array.from({ length: 40 }, (_, i) => step(`S${i}`)),
      ),
    ]);
    assert.equal(await page.locator('[data-vdl="tick"]').count(), 40);
    assert.equal(await page.locator('[data-vdl="bar-fill"]').count(), 0);
    await show([
      section(
        '',
        Array.from({ length: 41 }, (_, i) => step(`S${i}`)),
      ),
    ]);
    assert.equal(await page.locator('[data-vdl="tick"]').count(), 0);
    assert.equal(await page.locator('[data-vdl="bar-fill"]').count(), 1);
    await tickBox(page.locator('[data-vdl="step-check"]').first());
    await page.locator('[data-vdl="tally-done"]', { hasText: '1' }).waitFor();
    assert.equal(await page.locator('[data-vdl="bar-fill"]').evaluate((e) => e.style.width), '2%');
  });

  test('1 of 3 fills 33%, 2 of 3 fills 67% (ticks flagged in order)', async () => {
    const steps = [step('a'), step('b'), step('c')];
    // The bar only shows past 40 steps; 41 + 41 + 41 = 123 steps tick in thirds.
    const many = Array.from({ length: 123 }, (_, i) => step(`S${i}`));
    await show([section('', many)]);
    const ids = many.map((s) => s.id);
    const tick = (n) =>
      app.call('main', 'library.apply', {
        op: 'toggleTasks',
        projectId,
        checklistId,
        taskIds: ids.slice(0, n),
        done: true,
      });
    await tick(41);
    await page.reload();
    await page.locator('[data-vdl="tally-done"]', { hasText: '41' }).waitFor();
    assert.equal(await page.locator('[data-vdl="bar-fill"]').evaluate((e) => e.style.width), '33%');
    await tick(82);
    await page.reload();
    await page.locator('[data-vdl="tally-done"]', { hasText: '82' }).waitFor();
    assert.equal(await page.locator('[data-vdl="bar-fill"]').evaluate((e) => e.style.width), '67%');

    await show([section('', steps)]);
    await tickBox(stepRow(steps[1].id).locator('[data-vdl="step-check"]'));
    await page.locator('[data-vdl="tally-done"]', { hasText: '1' }).waitFor();
    const flags = await page
      .locator('[data-vdl="tick"]')
      .evaluateAll((ts) => ts.map((t) => t.hasAttribute('data-done')));
    assert.deepEqual(flags, [false, true, false]);
  });

  test('an empty checklist shows 0 of 0 and nothing else', async () => {
    await show([section('', [])]);
    assert.equal(
      (await page.locator('[data-vdl="meta"]').textContent())
        .replace(/\s+/g, ' ')
        .trim()
        .startsWith('0 of 0 done'),
      true,
    );
    for (const v of ['tick', 'bar-fill', 'details-toggle'])
      assert.equal(await page.locator(`[data-vdl="${v}"]`).count(), 0);
    assert.equal(await page.locator('[data-vdl="uncheck-all"]').isHidden(), true);
  });
});

test('check-all: indeterminate to checked and back to unchecked', async () => {
  const steps = [step('a'), step('b'), step('c')];
  const s = section('Setup', steps);
  await show([s, section('Empty', [])]);
  const box = page.locator(`[data-vdl="section"][data-id="${s.id}"] [data-vdl="check-all"]`);
  const count = page.locator(`[data-vdl="section"][data-id="${s.id}"] [data-vdl="section-count"]`);
  const state = () => box.evaluate((e) => ({ checked: e.checked, indeterminate: e.indeterminate }));
  await tickBox(stepRow(steps[0].id).locator('[data-vdl="step-check"]'));
  await count.filter({ hasText: '1/3' }).waitFor();
  assert.deepEqual(await state(), { checked: false, indeterminate: true });
  assert.equal(await box.getAttribute('title'), 'Check every step here');
  assert.equal(await box.getAttribute('aria-label'), 'Mark every step in Setup');
  await box.click();
  await count.filter({ hasText: '3/3' }).waitFor();
  assert.deepEqual(await state(), { checked: true, indeterminate: false });
  assert.equal(await count.getAttribute('data-complete'), '');
  assert.equal(await box.getAttribute('title'), 'Uncheck every step here');
  await box.click();
  await count.filter({ hasText: '0/3' }).waitFor();
  assert.deepEqual(await state(), { checked: false, indeterminate: false });
  assert.equal(await count.getAttribute('data-complete'), null);
  // The empty section's box cannot be used.
  const empty = page.locator('[data-vdl="section"]').nth(1);
  assert.equal(await empty.locator('[data-vdl="check-all"]').isDisabled(), true);
  assert.equal(await empty.locator('[data-vdl="section-count"]').textContent(), '0/0');
  await empty.getByText('No steps in this section yet.').waitFor();
});

describe('folding', () => {
  test('a step without explanation has no arrow and its head does nothing; a folded step ticks without opening', async () => {
    const plain = step('No words');
    const worded = step('With words', 'Some *explanation*.');
    await show([section('', [plain, worded])]);
    assert.equal(await stepRow(plain.id).locator('[data-vdl="arrow"]').count(), 0);
    assert.equal(
      await stepRow(plain.id).locator('[data-vdl="step-fold"] > summary').getAttribute('title'),
      null,
    );
    const before = await isOpen(stepRow(plain.id).locator('[data-vdl="step-fold"]'));
    await stepRow(plain.id).locator('.vdl-step-title').click();
    assert.equal(await isOpen(stepRow(plain.id).locator('[data-vdl="step-fold"]')), before);
    assert.equal(await stepRow(plain.id).getAttribute('data-done'), null);
    await tickBox(stepRow(plain.id).locator('[data-vdl="step-check"]'));
    await page.locator(`[data-vdl="step"][data-id="${plain.id}"][data-done]`).waitFor();

    const fold = stepRow(worded.id).locator('[data-vdl="step-fold"]');
    assert.equal(await isOpen(fold), false, 'steps start folded by default');
    assert.equal(
      await stepRow(worded.id).locator('[data-vdl="step-fold"] > summary').getAttribute('title'),
      'Show the explanation',
    );
    // The box over the numbered face is what a click there hits.
    await stepRow(worded.id).locator('[data-vdl="step-check"]').click();
    await page.locator(`[data-vdl="step"][data-id="${worded.id}"][data-done]`).waitFor();
    assert.equal(await isOpen(fold), false, 'ticking does not open the row');
    await stepRow(worded.id).locator('.vdl-step-title').click();
    assert.equal(await isOpen(fold), true);
    assert.equal(
      await stepRow(worded.id).locator('[data-vdl="step-fold"] > summary').getAttribute('title'),
      'Hide the explanation',
    );
    await stepRow(worded.id).locator('[data-vdl="step-body"] em', { hasText: 'explanation' }).waitFor();
  });

  test('after "Hide details" a new step starts folded even with stepsOpen on', async () => {
    await page.evaluate(() => localStorage.setItem('vandrel:settings', JSON.stringify({ stepsOpen: true })));
    try {
      const first = step('First', 'Words.');
      const sections = [section('', [first])];
      const shown = await show(sections);
      assert.equal(await isOpen(stepRow(first.id).locator('[data-vdl="step-fold"]')), true);
      const toggle = page.locator('[data-vdl="details-toggle"]');
      assert.equal(await toggle.textContent(), 'Hide details');
      assert.equal(await toggle.getAttribute('aria-pressed'), 'false');
      await toggle.click();
      assert.equal(await toggle.textContent(), 'Show details');
      assert.equal(await toggle.getAttribute('aria-pressed'), 'true');
      assert.equal(await isOpen(stepRow(first.id).locator('[data-vdl="step-fold"]')), false);
      const second = step('Second', 'More words.');
      const next = { ...shown, sections: [{ ...shown.sections[0], tasks: [first, second] }] };
      await page.evaluate(
        ([projectId, checklist]) => window.__vdlMain.ops.updateChecklist(projectId, checklist),
        [projectId, next],
      );
      await stepRow(second.id).waitFor();
      assert.equal(await isOpen(stepRow(second.id).locator('[data-vdl="step-fold"]')), false);
    } finally {
      await page.evaluate(() => localStorage.removeItem('vandrel:settings'));
    }
  });

  test('a section folded in the page is still folded after a restart', async () => {
    const a = section('Outside', [step('x')]);
    const b = section('Inside', [step('y')]);
    await show([a, b]);
    const head = page.locator(`[data-vdl="section"][data-id="${b.id}"] [data-vdl="section-fold"] > summary`);
    assert.equal(await head.getAttribute('title'), 'Collapse section');
    // The name itself is a rename button; the rest of the head folds.
    await head.locator('[data-vdl="section-count"]').click();
    await page.locator(`[data-vdl="section"][data-id="${b.id}"] summary[title="Expand section"]`).waitFor();
    await waitFor(
      async () =>
        activeChecklist(await library()).checklist.sections.find((s) => s.id === b.id).collapsed === true,
      'the fold to reach the library',
    );
    const dataHome = app.dataHome;
    await app.stop({ keepData: true });
    await boot({ dataHome });
    const fold = page.locator(`[data-vdl="section"][data-id="${b.id}"] [data-vdl="section-fold"]`);
    await fold.waitFor({ state: 'attached' });
    assert.equal(await isOpen(fold), false);
    assert.equal(
      await isOpen(page.locator(`[data-vdl="section"][data-id="${a.id}"] [data-vdl="section-fold"]`)),
      true,
    );
  });
});

describe('pictures', () => {
  before(() => {
    mkdirSync(join(app.dataDir, 'images'), { recursive: true });
    writeFileSync(join(app.dataDir, 'images', 'board.png'), png(120, 80));
  });

  test('with pictures off a picture shows the "picture" placeholder and reveals on click', async () => {
    await page.evaluate(() =>
      localStorage.setItem('vandrel:settings', JSON.stringify({ pictures: false, stepsOpen: true })),
    );
    try {
      const s = step('Look', 'Before\n\n![](images/board.png)\n\nAfter');
      await show([section('', [s])]);
      const row = stepRow(s.id);
      const placeholder = row.getByRole('button', { name: 'picture', exact: true });
      await placeholder.waitFor();
      assert.equal(await placeholder.getAttribute('title'), 'Show this picture');
      assert.equal(await row.locator('img').count(), 0);
      const sw = row.locator('[data-vdl="pictures"]');
      assert.equal(await sw.getAttribute('aria-pressed'), 'true');
      assert.equal(await sw.getAttribute('title'), 'Show the pictures');
      await placeholder.click();
      await row.locator('img').waitFor();
      assert.ok(
        await row.locator('img').evaluate((i) => i.complete && i.naturalWidth === 120),
        'the picture loads',
      );
      await page.locator('[data-vdl="meta"]').click();
      await placeholder.waitFor();
      await placeholder.click();
      await row.locator('img').waitFor();
      await page.keyboard.press('Escape');
      await placeholder.waitFor();
      await sw.click();
      await row.locator('img').waitFor();
      assert.equal(await sw.getAttribute('aria-pressed'), 'false');
    } finally {
      await page.evaluate(() => localStorage.removeItem('vandrel:settings'));
    }
  });

  test('a missing picture says so; resizing writes its width into the text, double-click drops it', async () => {
    await page.evaluate(() => localStorage.setItem('vandrel:settings', JSON.stringify({ stepsOpen: true })));
    try {
      const s = step('Look', 'Board:\n\n![The board](images/board.png)\n\n![gone](images/nothing.png)');
      await show([section('', [s])]);
      const row = stepRow(s.id);
      await row.getByText('Image not found: images/nothing.png').waitFor();
      const img = row.locator('img[alt="The board"]');
      await img.waitFor();
      await waitFor(() => img.evaluate((i) => i.complete && i.naturalWidth > 0), 'the picture to load');
      const box = await img.boundingBox();
      await img.hover();
      await app.screenshot(page, 'checklist-picture-controls');
      const handle = row.locator('.prose-resize');
      const h = await handle.boundingBox();
      await page.mouse.move(h.x + h.width / 2, h.y + h.height / 2);
      await page.mouse.down();
      await page.mouse.move(h.x + h.width / 2 + 60, h.y + h.height / 2, { steps: 4 });
      await page.mouse.up();
      const expected = Math.max(40, Math.round(box.width + 60));
      const written = await waitFor(async () => {
        const d = activeChecklist(await library()).checklist.sections[0].tasks[0].details;
        return d.includes(`![The board|${expected}](images/board.png)`) ? d : null;
      }, 'the width in the text');
      assert.ok(written.includes('![gone](images/nothing.png)'), 'other pictures stay as they were');
      // The page follows the library: the picture now has that width.
      await waitFor(
        async () => (await img.getAttribute('width')) === String(expected),
        'the new width on the page',
      );
      await img.hover();
      await handle.dblclick();
      await waitFor(
        async () =>
          activeChecklist(await library()).checklist.sections[0].tasks[0].details.includes(
            '![The board](images/board.png)',
          ),
        'the width to go',
      );
    } finally {
      await page.evaluate(() => localStorage.removeItem('vandrel:settings'));
    }
  });
});
