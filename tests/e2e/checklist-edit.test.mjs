// Writing a checklist in the real program, with the keyboard and the pointer: names,
// description, sections, steps, explanations, resources, deleting with Undo, and
// reordering by drag and drop.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startApp } from './harness.mjs';

// The host's native questions are answered from this file and noted in its log.
const scratch = mkdtempSync(join(tmpdir(), 'vandrel-checkedit-'));
const dialogScript = join(scratch, 'answers');
const answer = (...answers) =>
  writeFileSync(dialogScript, answers.map((a) => JSON.stringify(a)).join('\n') + '\n');
const asked = () =>
  existsSync(`${dialogScript}.log`)
    ? readFileSync(`${dialogScript}.log`, 'utf8')
        .split('\n')
        .filter(Boolean)
        .map((l) => JSON.parse(l))
    : [];

let app;
let page;

async function boot(dataHome) {
  app = await startApp({ dataHome, env: { VANDREL_DIALOG_SCRIPT: dialogScript } });
  page = await app.page('main');
  await page.locator('.vdl-sidebar').waitFor();
}

before(async () => {
  writeFileSync(dialogScript, '');
  await boot();
  await page.setViewportSize?.({ width: 1100, height: 820 }).catch(() => {});
});
after(async () => {
  await app?.stop();
});

async function library() {
  const r = await app.call('main', 'library.load');
  assert.ok(r.ok, JSON.stringify(r.value));
  return r.value.library;
}
async function shownChecklist() {
  const lib = await library();
  const project = lib.projects.find((p) => p.id === lib.activeProjectId);
  return project.checklists.find((c) => c.id === lib.active.id);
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
const layout = (c) => c.sections.map((s) => `${s.name}: ${s.tasks.map((t) => t.title).join(', ')}`);
const stepRow = (title) =>
  page.locator('[data-vdl="step"]', { has: page.getByRole('button', { name: title, exact: true }) });
const sectionOf = (name) =>
  page.locator('[data-vdl="section"]', { has: page.locator('.vdl-section-head', { hasText: name }) });

async function addStep(section, title) {
  const field = section
    ? page.getByPlaceholder(`Add a step to ${section}…`)
    : page.getByPlaceholder('Add a step…');
  await field.click();
  await page.keyboard.type(title);
  await page.keyboard.press('Enter');
  await stepRow(title).waitFor();
}

async function explain(title, text) {
  const row = stepRow(title);
  await row.hover();
  await row.getByRole('button', { name: 'Edit step' }).click();
  const editor = row.locator('.vdl-step-editor .cm-content');
  await editor.waitFor();
  await page.keyboard.type(text);
  return row;
}

/** A new checklist with steps set up through the library, shown on the page. */
async function fresh(sections) {
  const id = await page.evaluate(async (sections) => {
    const ops = window.__vdlMain.ops;
    const lib = await ops.addChecklist();
    const project = lib.projects.find((p) => p.id === lib.activeProjectId);
    const c = project.checklists.find((x) => x.id === lib.active.id);
    await ops.updateChecklist(project.id, {
      ...c,
      name: 'Drills',
      sections: sections.map(([name, tasks]) => ({
        id: crypto.randomUUID(),
        name,
        collapsed: false,
        tasks: tasks.map(([title, details = '']) => ({
          id: crypto.randomUUID(),
          title,
          details,
          resources: [],
        })),
      })),
    });
    return c.id;
  }, sections);
  await page.locator(`.vdl-item[data-id="${id}"] [data-vdl="meta"]`).waitFor();
  // A new checklist opens with its name field ready; leave it as named here.
  const name = page.getByRole('textbox', { name: 'Checklist name' });
  await name.waitFor();
  await name.press('Escape');
  await name.waitFor({ state: 'detached' });
  return id;
}

/**
 * Drags a grip onto an element with the page's own drag events, the pointer at a
 * fraction of the target's height; `hold` runs while the drag is over the target.
 */
async function drag(grip, onto, { at = 0.5, hold } = {}) {
  const g = await grip.elementHandle();
  const t = await onto.elementHandle();
  await page.evaluate((g) => {
    window.__dt = new DataTransfer();
    g.dispatchEvent(
      new DragEvent('dragstart', { bubbles: true, cancelable: true, dataTransfer: window.__dt }),
    );
  }, g);
  await page.waitForTimeout(50);
  await page.evaluate(
    ([t, at]) => {
      const r = t.getBoundingClientRect();
      const init = {
        bubbles: true,
        cancelable: true,
        dataTransfer: window.__dt,
        clientX: r.left + Math.min(40, r.width / 2),
        clientY: r.top + r.height * at,
      };
      t.dispatchEvent(new DragEvent('dragenter', init));
      t.dispatchEvent(new DragEvent('dragover', init));
    },
    [t, at],
  );
  await page.waitForTimeout(80);
  if (hold) await hold();
  await page.evaluate(
    ([t, at]) => {
      const r = t.getBoundingClientRect();
      const init = {
        bubbles: true,
        cancelable: true,
        dataTransfer: window.__dt,
        clientX: r.left + Math.min(40, r.width / 2),
        clientY: r.top + r.height * at,
      };
      t.dispatchEvent(new DragEvent('dragover', init));
      t.dispatchEvent(new DragEvent('drop', init));
    },
    [t, at],
  );
  await page.evaluate(
    (g) => g.dispatchEvent(new DragEvent('dragend', { bubbles: true, dataTransfer: window.__dt })),
    g,
  );
  await page.waitForTimeout(100);
}

test('a checklist written from nothing is all there after a restart', async () => {
  await page.getByRole('button', { name: 'New checklist' }).click();
  // It opens with its name field ready to type.
  await page.getByRole('textbox', { name: 'Checklist name' }).waitFor();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('Stage Setup');
  await page.keyboard.press('Enter');
  await page.locator('[data-vdl="title"]', { hasText: 'Stage Setup' }).waitFor();

  await page.getByRole('button', { name: '+ Description' }).click();
  await page.keyboard.type('Bring the **kit** and read [the guide](https://example.org/guide).');
  await page.getByRole('button', { name: 'Done', exact: true }).click();
  await page.locator('.vdl-description strong', { hasText: 'kit' }).waitFor();
  assert.equal(await page.locator('.vdl-description a', { hasText: 'the guide' }).count(), 1);

  // A new checklist is one plain list; adding a section gives both a head.
  await addStep(null, 'Unload the van');
  await page.getByRole('button', { name: '+ Add section' }).click();
  await page.getByRole('button', { name: 'Section 2' }).waitFor();
  await page.getByRole('button', { name: 'Name this section' }).click();
  await page.keyboard.type('Before doors');
  await page.keyboard.press('Enter');
  await page.getByRole('button', { name: 'Section 2' }).click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('During the show');
  await page.keyboard.press('Enter');
  await addStep('Before doors', 'Plug in the mixer');
  await addStep('Before doors', 'Check the mics');
  await addStep('During the show', 'Watch the levels');
  await addStep('During the show', 'Swap batteries');

  for (const [i, t] of [
    'Unload the van',
    'Plug in the mixer',
    'Check the mics',
    'Watch the levels',
    'Swap batteries',
  ].entries()) {
    await explain(t, `Step ${i + 1} needs **care**.`);
    if (t === 'Check the mics') {
      const row = stepRow(t);
      await row.getByRole('button', { name: '+ Resources' }).click();
      await row.getByRole('button', { name: '+ Link' }).click();
      await row.getByPlaceholder('Label').click();
      await page.keyboard.type('Mic guide');
      await row.getByPlaceholder('https://…').click();
      await page.keyboard.type('example.org/mics');
      await page.keyboard.press('Tab');
      await waitFor(
        async () => (await row.getByPlaceholder('https://…').inputValue()) === 'https://example.org/mics',
        'the address to be normalised',
      );
      await app.screenshot(page, 'checklist-edit-step-editor-resources');
      // A link left blank goes when the step editor closes (the list below holds one).
      await row.getByRole('button', { name: '+ Link' }).click();
      await waitFor(
        async () => (await row.getByPlaceholder('https://…').count()) === 2,
        'the blank link row',
      );
      // One "Done editing" in the step editor: the resources list has none of its own.
      assert.equal(await row.getByRole('button', { name: 'Done editing' }).count(), 1);
    }
    await stepRow(t).getByRole('button', { name: 'Done editing' }).click();
    await stepRow(t).locator('.vdl-step-editor').waitFor({ state: 'detached' });
    if (t === 'Check the mics')
      await stepRow(t).locator('.vdl-resources', { hasText: 'Mic guide' }).waitFor();
  }

  const expected = [
    'Before doors: Unload the van, Plug in the mixer, Check the mics',
    'During the show: Watch the levels, Swap batteries',
  ];
  await waitFor(async () => {
    const c = await shownChecklist();
    return (
      JSON.stringify(layout(c)) === JSON.stringify(expected) &&
      c.sections[1].tasks[1].details === 'Step 5 needs **care**.'
    );
  }, 'the edits to reach the library');

  const dataHome = app.dataHome;
  await app.stop({ keepData: true });
  await boot(dataHome);
  const c = await shownChecklist();
  assert.equal(c.name, 'Stage Setup');
  assert.equal(c.description, 'Bring the **kit** and read [the guide](https://example.org/guide).');
  assert.deepEqual(layout(c), expected);
  assert.deepEqual(
    c.sections.flatMap((s) => s.tasks.map((t) => t.details)),
    [1, 2, 3, 4, 5].map((i) => `Step ${i} needs **care**.`),
  );
  const mics = c.sections[0].tasks[2];
  assert.deepEqual(
    mics.resources.map(({ kind, label, target }) => ({ kind, label, target })),
    [{ kind: 'web', label: 'Mic guide', target: 'https://example.org/mics' }],
  );
  await page.locator('[data-vdl="title"]', { hasText: 'Stage Setup' }).waitFor();
  await page.locator('.vdl-description strong', { hasText: 'kit' }).waitFor();
  assert.deepEqual(await page.locator('.vdl-section-name').allTextContents(), [
    'Before doors',
    'During the show',
  ]);
});

test('deleting a step with details asks first, and Undo brings it back', async () => {
  await fresh([['', [['Keep me'], ['Explained', 'Has **details**']]]]);
  answer('Cancel', 'Delete');
  const row = stepRow('Explained');
  await row.hover();
  await row.getByRole('button', { name: 'Edit step' }).click();
  await row.getByRole('button', { name: 'Delete', exact: true }).click();
  await page.waitForTimeout(200);
  assert.equal(await row.count(), 1, 'Cancel keeps the step');
  await row.getByRole('button', { name: 'Delete', exact: true }).click();
  await row.waitFor({ state: 'detached' });
  const q = asked().slice(-2);
  assert.deepEqual(
    q.map((x) => [x.text ?? x.message, x.title, x.answer]),
    [
      ['Delete “Explained” and its details?', 'Delete step', 'Cancel'],
      ['Delete “Explained” and its details?', 'Delete step', 'Delete'],
    ],
  );
  const bar = page.locator('.vdl-undo-bar');
  await bar.getByText('Deleted “Explained”.').waitFor();
  await app.screenshot(page, 'checklist-edit-undo-bar');
  await bar.getByRole('button', { name: 'Undo' }).click();
  await stepRow('Explained').waitFor();
  await bar.waitFor({ state: 'detached' });
  const c = await shownChecklist();
  assert.equal(c.sections[0].tasks[1].details, 'Has **details**');
});

test('two deletions, then Undo restores only the second', async () => {
  await fresh([['', [['One'], ['Two'], ['Three']]]]);
  const before = asked().length;
  for (const t of ['One', 'Two']) {
    const row = stepRow(t);
    await row.hover();
    await row.getByRole('button', { name: 'Edit step' }).click();
    await row.getByRole('button', { name: 'Delete', exact: true }).click();
    await row.waitFor({ state: 'detached' });
  }
  assert.equal(asked().length, before, 'steps with nothing in them go without a question');
  const bar = page.locator('.vdl-undo-bar');
  await bar.getByText('Deleted “Two”.').waitFor();
  await bar.getByRole('button', { name: 'Undo' }).click();
  await stepRow('Two').waitFor();
  await waitFor(
    async () => JSON.stringify(layout(await shownChecklist())) === JSON.stringify([': Two, Three']),
    'Two back, One still gone',
  );
});

test('a step dragged onto another section’s head goes first there; sections reorder', async () => {
  await fresh([
    ['Load', [['Van'], ['Trolley']]],
    ['Set', [['Stage'], ['Lights']]],
  ]);
  // A drag that starts on the row itself, not on its grip, is refused.
  const refused = await stepRow('Van')
    .locator('.vdl-step-title')
    .evaluate((el) => {
      const e = new DragEvent('dragstart', {
        bubbles: true,
        cancelable: true,
        dataTransfer: new DataTransfer(),
      });
      el.dispatchEvent(e);
      return e.defaultPrevented;
    });
  assert.equal(refused, true);
  // Dragging a step just below itself shows no line.
  await drag(stepRow('Van').locator('.vdl-grip'), stepRow('Trolley'), {
    at: 0.1,
    hold: async () => assert.equal(await page.locator('.vdl-drop-before, .vdl-drop-after').count(), 0),
  });
  await drag(stepRow('Trolley').locator('.vdl-grip'), sectionOf('Set').locator('.vdl-section-head'), {
    hold: async () => {
      assert.equal(await stepRow('Stage').evaluate((e) => e.classList.contains('vdl-drop-before')), true);
      assert.equal(await stepRow('Trolley').evaluate((e) => getComputedStyle(e).opacity), '0.45');
      await app.screenshot(page, 'checklist-edit-drag');
    },
  });
  await waitFor(
    async () =>
      JSON.stringify(layout(await shownChecklist())) ===
      JSON.stringify(['Load: Van', 'Set: Trolley, Stage, Lights']),
    'the step to go first in Set',
  );
  // The second section dropped on the upper half of the first one's head goes first.
  await drag(
    sectionOf('Set').locator('.vdl-section-head .vdl-grip'),
    sectionOf('Load').locator('.vdl-section-head'),
    { at: 0.2 },
  );
  await waitFor(
    async () =>
      JSON.stringify(layout(await shownChecklist())) ===
      JSON.stringify(['Set: Trolley, Stage, Lights', 'Load: Van']),
    'the sections to swap',
  );
  assert.deepEqual(await page.locator('.vdl-section-name').allTextContents(), ['Set', 'Load']);
});

test('E over a row opens its editor, but an "e" typed in the add field is only text', async () => {
  await fresh([['', [['Easel'], ['Extension lead']]]]);
  await page.mouse.move(0, 0);
  await stepRow('Easel').hover();
  await page.keyboard.press('e');
  await stepRow('Easel').locator('.vdl-step-editor .cm-content').waitFor();
  assert.equal(
    await stepRow('Easel').getByRole('button', { name: 'Close the editor' }).getAttribute('aria-pressed'),
    'true',
  );
  await stepRow('Easel').getByRole('button', { name: 'Done editing' }).click();

  const field = page.getByPlaceholder('Add a step…');
  await field.click();
  await stepRow('Extension lead').hover();
  await page.keyboard.type('ee');
  assert.equal(await field.inputValue(), 'ee');
  assert.equal(await page.locator('.vdl-step-editor').count(), 0);
});

test('resources: a file is added once however it is named, a doc comes from the picker, a blank link goes', async () => {
  await fresh([['', [['Read']]]]);
  mkdirSync(join(scratch, 'copy'), { recursive: true });
  writeFileSync(join(scratch, 'plan.txt'), 'the same bytes');
  writeFileSync(join(scratch, 'copy', 'plan-copy.txt'), 'the same bytes');
  const block = page.locator('.vdl-resources-block').first();
  await block.getByRole('button', { name: '+ Resources' }).click();
  answer(join(scratch, 'plan.txt'), join(scratch, 'copy', 'plan-copy.txt'));
  await block.getByRole('button', { name: '+ File' }).click();
  await block.locator('.vdl-resource-edit[data-kind="file"]').waitFor();
  await block.getByRole('button', { name: '+ File' }).click();
  await block.getByText('That file is already here').waitFor();
  assert.equal(await block.locator('.vdl-resource-edit[data-kind="file"]').count(), 1);
  assert.deepEqual(
    asked()
      .slice(-2)
      .map((q) => q.title),
    ['Choose a file', 'Choose a file'],
  );

  await block.getByRole('button', { name: '+ Doc' }).click();
  const picker = page.getByRole('menu', { name: 'Link a doc' });
  await picker.getByRole('menuitem', { name: /^How the sound system/ }).click();
  await block.locator('.vdl-resource-edit[data-kind="doc"]').waitFor();
  await block.getByRole('button', { name: '+ Doc' }).click();
  await page.getByRole('menu', { name: 'Link a doc' }).getByText('No docs to link').waitFor();
  await page.keyboard.press('Escape');

  await block.getByRole('button', { name: '+ Link' }).click();
  await block.getByPlaceholder('https://…').waitFor();
  await app.screenshot(page, 'checklist-edit-resources-block');
  await block.getByRole('button', { name: 'Done editing' }).click();
  await block.getByRole('button', { name: 'Edit resources' }).waitFor();
  assert.deepEqual(await block.locator('.vdl-chip').allTextContents(), [
    'plan.txt',
    'How the sound system is wired',
  ]);
  const c = await waitFor(async () => {
    const c = await shownChecklist();
    return c.resources.length === 2 && c;
  }, 'the blank link to go');
  assert.deepEqual(
    c.resources.map((r) => r.kind),
    ['file', 'doc'],
  );
  assert.match(c.resources[0].hash, /^[0-9a-f]{16}$/);
  assert.equal(c.resources[0].label, 'plan.txt');
});

test('a step renamed in place: spaces type into the field, a blank name keeps the old title', async () => {
  await fresh([['', [['Tape', 'Gaffer **only**']]]]);
  const id = await stepRow('Tape').getAttribute('data-id');
  const row = page.locator(`[data-vdl="step"][data-id="${id}"]`);
  const fold = row.locator('[data-vdl="step-fold"]');
  const open = await fold.evaluate((e) => e.open);
  await row.getByRole('button', { name: 'Tape', exact: true }).click();
  const field = row.locator('.vdl-name-field');
  await field.waitFor();
  assert.equal(await row.locator('summary').getAttribute('title'), null, 'a row being renamed does not fold');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('Tape the cables down');
  await page.keyboard.press('Enter');
  await stepRow('Tape the cables down').waitFor();
  assert.equal(await fold.evaluate((e) => e.open), open, 'typing spaces did not fold or open the row');

  await row.getByRole('button', { name: 'Tape the cables down' }).click();
  await row.locator('.vdl-name-field').waitFor();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('   ');
  await page.keyboard.press('Enter');
  await page.waitForTimeout(200);
  const c = await shownChecklist();
  assert.equal(c.sections[0].tasks[0].title, 'Tape the cables down');
});

test('a quit straight after typing keeps every keystroke', async () => {
  const id = await fresh([['', [['Lock up']]]]);
  const row = stepRow('Lock up');
  // From elsewhere, so the row hears the pointer arrive even if it was already there.
  await page.mouse.move(0, 0);
  await row.hover();
  await page.keyboard.press('e');
  await row.locator('.vdl-step-editor .cm-content').waitFor();
  await page.keyboard.type('Check every door, then the **back gate**.');
  const dataHome = app.dataHome;
  await app.stop({ keepData: true });
  await boot(dataHome);
  const lib = await library();
  const c = lib.projects.flatMap((p) => p.checklists).find((x) => x.id === id);
  assert.equal(c.sections[0].tasks[0].details, 'Check every door, then the **back gate**.');
});
