// Finding and running again in the real program: Ctrl+K finds a step in another project
// and lands on it scrolled into view; a new run starts after the question and the past
// run still shows its ticks; Alt+arrows reorder steps and the undo bar puts them back.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, test } from 'node:test';
import { applyOp, loadLibrary, nativeQuestions, startMain, waitFor } from './fixtures.mjs';

// The host's native questions are answered from this file and noted in its log.
const questions = nativeQuestions('vandrel-search-');
const { answer, asked } = questions;

const step = (title, details = '') => ({ id: randomUUID(), title, details, resources: [] });

let app;
let page;
let home;
let far; // the other project, its checklist and the step the search looks for
let target;

const apply = (op) => applyOp(app, op);
const library = () => loadLibrary(app);

before(async () => {
  ({ app, page } = await startMain({
    questions,
    viewport: { width: 1100, height: 760 },
    ready: '.vdl-sidebar',
  }));
  home = (await library()).activeProjectId;

  // A second project whose checklist holds the step far down, in a folded section.
  await apply({ op: 'addProject' });
  let lib = await library();
  const projectId = lib.projects.find((p) => p.id !== home).id;
  await apply({ op: 'selectProject', projectId });
  await apply({ op: 'addChecklist' });
  lib = await library();
  const checklist = lib.projects.find((p) => p.id === projectId).checklists[0];
  target = step('Reset the breaker panel', 'The **breaker panel** is behind the stage door.');
  const filler = Array.from({ length: 30 }, (_, i) => step(`Set out table ${i + 1}`));
  far = {
    projectId,
    checklist: {
      ...checklist,
      name: 'Hall setup',
      sections: [
        { id: randomUUID(), name: 'Tables', collapsed: false, tasks: filler },
        { id: randomUUID(), name: 'Power', collapsed: true, tasks: [step('Check the sockets'), target] },
      ],
    },
  };
  await apply({ op: 'updateChecklist', projectId, checklist: far.checklist });
  await apply({ op: 'selectProject', projectId: home });
  await page.reload();
  await page.locator('.vdl-sidebar').waitFor();
});
after(async () => {
  await app?.stop();
});

test('Ctrl+K finds a step in another project and lands on it, unfolded and in view', async () => {
  await page.keyboard.press('Control+k');
  const input = page.locator('[data-vdl="switcher-input"]');
  await input.waitFor();
  await input.fill('breaker pan');
  const option = page.locator('[data-vdl="switcher-option"]').first();
  await waitFor(async () => (await option.textContent())?.includes('Reset the breaker panel'), 'the result');
  assert.equal(
    await page.locator('.vdl-switcher-option mark, [data-vdl="switcher-option"] mark').first().textContent(),
    'breaker',
  );
  await app.screenshot(page, 'search-switcher');
  await page.keyboard.press('Enter');

  const row = page.locator(`[data-vdl="step"][data-id="${target.id}"]`);
  await row.waitFor();
  assert.equal((await library()).activeProjectId, far.projectId);
  // In view below the pinned heads (the page's and its section's), its explanation open.
  await waitFor(async () => {
    const box = await row.boundingBox();
    const head = await page.locator('[data-vdl="page-head"]').boundingBox();
    const section = await page
      .locator('[data-vdl="section"]', { has: row })
      .locator('.vdl-section-head')
      .boundingBox();
    const pinned = Math.max(head.y + head.height, section.y + section.height);
    return box && box.y >= pinned - 2 && box.y + 20 < 760;
  }, 'the step in view');
  await waitFor(() => row.locator('[data-vdl="step-fold"]').evaluate((d) => d.open), 'the explanation open');
  assert.equal(await page.locator('[data-vdl="switcher-input"]').count(), 0);
  await app.screenshot(page, 'search-landed');
});

test('a new run starts after the question; the past run still shows its ticks', async () => {
  const tick = (id) => page.locator(`[data-vdl="step"][data-id="${id}"] [data-vdl="step-check"]`);
  const [first, second] = far.checklist.sections[0].tasks;
  for (const s of [first, second]) {
    await tick(s.id).click();
    await waitFor(() => tick(s.id).isChecked(), 'the tick');
  }
  answer('Cancel', 'Start a new run');
  const startButton = page.getByRole('button', { name: 'Start a new run' });
  await startButton.click();
  await waitFor(() => asked().length === 1, 'the question');
  assert.match(asked()[0].text, /holds 2 ticks/);
  assert.equal(await tick(first.id).isChecked(), true, 'Cancel keeps the run');

  await startButton.click();
  await waitFor(async () => !(await tick(first.id).isChecked()), 'the fresh run');
  const runs = (await library()).projects
    .find((p) => p.id === far.projectId)
    .runs.filter((r) => r.checklistId === far.checklist.id);
  assert.equal(runs.length, 2);
  await tick(second.id).click();
  await waitFor(() => tick(second.id).isChecked(), 'the tick in the new run');

  await page.getByRole('button', { name: 'Past runs (1)' }).click();
  const rows = page.locator('.vdl-run');
  await waitFor(async () => (await rows.count()) === 2, 'two runs listed');
  assert.match(await rows.nth(0).textContent(), /Current run\s*1 of 32/);
  assert.match(await rows.nth(1).textContent(), /2 of 32/);
  await rows.nth(1).locator('.vdl-run-open').click();
  const past = page.locator('[data-vdl="past-run"]');
  await past.waitFor();
  const done = await past.locator('[data-done]').evaluateAll((els) => els.map((e) => e.dataset.taskId));
  assert.deepEqual(done, [first.id, second.id]);
  assert.equal(
    await page.locator('[data-vdl="step-check"]').first().isVisible(),
    false,
    'the editable rows wait unseen',
  );
  await app.screenshot(page, 'search-past-run');
  await page.getByRole('button', { name: 'Back to the current run' }).click();
  await past.waitFor({ state: 'detached' });
  assert.equal(await tick(first.id).isChecked(), false);
  assert.equal(await tick(second.id).isChecked(), true);
});

test('Alt+arrows move the focused step, focus stays on it, and Undo puts it back', async () => {
  const tasks = far.checklist.sections[0].tasks;
  const ids = () =>
    page
      .locator('[data-vdl="section"]')
      .first()
      .locator('[data-vdl="step"]')
      .evaluateAll((els) => els.map((e) => e.dataset.id));
  const before = await ids();
  const box = page.locator(`[data-vdl="step"][data-id="${tasks[0].id}"] [data-vdl="step-check"]`);
  await box.focus();
  await page.keyboard.press('Alt+ArrowDown');
  await page.keyboard.press('Alt+ArrowDown');
  await waitFor(async () => (await ids())[2] === tasks[0].id, 'the step two places down');
  assert.equal(await box.evaluate((e) => e === document.activeElement), true, 'focus stays on the moved row');
  const bar = page.locator('.vdl-undo-bar');
  assert.match(await bar.textContent(), /Moved “Set out table 1”/);
  await app.screenshot(page, 'search-moved');
  await bar.getByRole('button', { name: 'Undo' }).click();
  await waitFor(async () => JSON.stringify(await ids()) === JSON.stringify(before), 'the order restored');
  const stored = (await library()).projects
    .find((p) => p.id === far.projectId)
    .checklists.find((c) => c.id === far.checklist.id);
  assert.deepEqual(
    stored.sections[0].tasks.map((t) => t.id),
    before,
  );
});
