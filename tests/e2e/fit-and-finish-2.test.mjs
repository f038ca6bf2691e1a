// What a new user meets first when writing, drawing and attaching, in the real program:
// the list and heading buttons on an empty line, leaving a list for a paragraph, a
// drawing's name taken only when saved, the attach zones while files are dragged, and
// where the keyboard focus goes. Each test leaves a screenshot to check by eye.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startApp } from './harness.mjs';
import { png } from './png.mjs';

const scratch = mkdtempSync(join(tmpdir(), 'vandrel-fit2-'));
const dialogScript = join(scratch, 'answers');
const answer = (...answers) =>
  writeFileSync(dialogScript, answers.map((a) => JSON.stringify(a)).join('\n') + '\n');
const dialogLog = () =>
  existsSync(`${dialogScript}.log`)
    ? readFileSync(`${dialogScript}.log`, 'utf8')
        .split('\n')
        .filter(Boolean)
        .map((l) => JSON.parse(l))
    : [];

const picnic = 'diagram-00000000-0000-4000-8000-000000000001';
const carPark = 'diagram-00000000-0000-4000-8000-000000000002';
const steps = ['Chairs out', 'Tables', 'Urn', 'Bunting', 'Float', 'Raffle', 'Signs', 'Bins'];
const project = {
  id: 'p1',
  name: 'Village fete',
  checklists: [
    {
      id: 'c1',
      name: 'Set up the field',
      description: '',
      resources: [],
      sections: [
        {
          id: 's1',
          name: 'Morning',
          collapsed: false,
          tasks: [
            ...steps.map((title, i) => ({ id: `t${i + 1}`, title, details: '', resources: [] })),
            {
              id: 't9',
              title: 'Gazebo',
              details: 'Put it where the plan shows:\n![plan](images/gazebo.png)',
              resources: [],
            },
          ],
        },
      ],
    },
  ],
  docs: [{ id: 'd1', name: 'Contacts', body: 'Call **Ana**.', resources: [] }],
  files: [],
  diagrams: [
    { id: picnic, name: 'Picnic site plan' },
    { id: carPark, name: 'Car park' },
  ],
  runs: [],
  archive: [],
};

let app;
let page;
before(async () => {
  writeFileSync(dialogScript, '');
  const dataHome = mkdtempSync(join(tmpdir(), 'vandrel-e2e-'));
  const dataDir = join(dataHome, 'com.quillfen.vandrel');
  mkdirSync(dataDir, { recursive: true });
  writeFileSync(
    join(dataDir, 'vandrel.json'),
    JSON.stringify({
      meta: { projectIds: ['p1'], activeProjectId: 'p1', active: { kind: 'checklist', id: 'c1' } },
      'project:p1': { project },
    }),
  );
  mkdirSync(join(dataDir, 'images'), { recursive: true });
  writeFileSync(join(dataDir, 'images', 'gazebo.png'), png(160, 90));
  app = await startApp({ dataHome, env: { VANDREL_DIALOG_SCRIPT: dialogScript } });
  page = await app.page('main');
  await page.setViewportSize?.({ width: 1280, height: 820 }).catch(() => {});
  await page.waitForSelector('[data-vdl="step"]', { timeout: 20000 });
});
after(async () => {
  await app?.stop();
});

const shot = (name) => app.screenshot(page, `fit2-${name}`);

async function waitFor(check, what, ms = 10000) {
  const until = Date.now() + ms;
  let last;
  for (;;) {
    last = await check();
    if (last) return last;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function project1() {
  const r = await app.call('main', 'library.load');
  assert.ok(r.ok, JSON.stringify(r.value));
  return r.value.library.projects.find((p) => p.id === 'p1');
}
const stepOf = (p, id) => p.checklists[0].sections.flatMap((s) => s.tasks).find((t) => t.id === id);
async function storedDetails(id, expected) {
  let seen;
  await waitFor(
    async () => {
      seen = stepOf(await project1(), id).details;
      return seen === expected;
    },
    `the step's text to be ${JSON.stringify(expected)}`,
  ).catch((e) => {
    throw new Error(`${e.message}; stored ${JSON.stringify(seen)}`);
  });
}

const stepRow = (title) => page.locator('[data-vdl="step"]', { hasText: title }).first();
async function openStepEditor(title) {
  const row = stepRow(title);
  await row.getByRole('button', { name: 'Edit step' }).click();
  await row.locator('.vdl-step-editor .cm-content').waitFor();
  return row;
}
async function clearText(row) {
  await row.locator('.cm-content').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
}

test('the list and heading buttons on an empty line put the typed words after the marker, in both modes', async () => {
  const row = await openStepEditor('Chairs out');
  const buttons = [
    ['Bullet list', '- '],
    ['Numbered list', '1. '],
    [/^Heading/, '# '],
    [/^Subheading/, '## '],
    ['Quote', '> '],
  ];
  for (const source of [false, true]) {
    const toggle = row.getByRole('button', { name: /See the Markdown|Back to seeing/ });
    if ((await toggle.getAttribute('aria-pressed')) !== String(source)) await toggle.click();
    for (const [name, prefix] of buttons) {
      await clearText(row);
      await storedDetails('t1', '');
      await row.getByRole('button', { name }).click();
      await page.keyboard.type('abc');
      await storedDetails('t1', `${prefix}abc`);
    }
    await shot(source ? 'prefix-source' : 'prefix-rich');
  }
  await clearText(row);
  await row.getByRole('button', { name: /See the Markdown|Back to seeing/ }).click();
  await row.getByRole('button', { name: 'Done editing' }).click();
  await row.locator('.vdl-step-editor').waitFor({ state: 'detached' });
});

test('a paragraph typed after leaving a list stays apart from the last item, on the page too', async () => {
  const row = await openStepEditor('Tables');
  await page.keyboard.type('- cups');
  for (const key of ['Enter', 'plates', 'Enter', 'Enter', 'Keep receipts.']) {
    if (key === 'Enter') await page.keyboard.press('Enter');
    else await page.keyboard.type(key);
  }
  await storedDetails('t2', '- cups\n- plates\n\nKeep receipts.');
  await row.getByRole('button', { name: 'Done editing' }).click();
  await row.locator('.vdl-step-editor').waitFor({ state: 'detached' });
  const prose = row.locator('.explanation');
  await prose.waitFor();
  assert.deepEqual(await prose.locator('li').allTextContents(), ['cups', 'plates']);
  assert.deepEqual(await prose.locator(':scope p, :scope > * > p').allTextContents(), ['Keep receipts.']);
  await shot('list-then-paragraph');
});

test('a drawing takes a typed name only when saved: a clash given up and discarded keeps the old name', async () => {
  await page.locator('.vdl-item-row', { hasText: 'Car park' }).getByTitle('Open the drawing').click();
  await page.locator('[data-vdl="diagram-editor"] .excalidraw').waitFor();
  const field = page.getByLabel('Diagram name');
  assert.equal(await field.inputValue(), 'Car park');
  await field.fill('picnic site plan');
  // Typing renames nothing yet.
  await new Promise((r) => setTimeout(r, 600));
  assert.deepEqual(
    (await project1()).diagrams.map((d) => d.name),
    ['Picnic site plan', 'Car park'],
  );
  await page.locator('[data-vdl="diagram-save"]').click();
  const ask = page.getByRole('dialog', { name: 'Choose another name' });
  await ask.waitFor();
  await shot('diagram-name-clash');
  await ask.getByRole('button', { name: 'Cancel' }).click();
  await ask.waitFor({ state: 'detached' });
  answer('Discard');
  await page.getByRole('button', { name: 'Close', exact: true }).click();
  await page.locator('[data-vdl="diagram-editor"]').waitFor({ state: 'detached' });
  assert.equal(dialogLog().at(-1)?.title, 'Save before closing?');
  assert.deepEqual(
    (await project1()).diagrams.map((d) => d.name),
    ['Picnic site plan', 'Car park'],
  );
  await page.locator('.vdl-item-row', { hasText: 'Car park' }).waitFor();
});

/** Starts a drag of files from the computer over the window, as the web view reports it. */
const startFileDrag = (x = 600, y = 400) =>
  page.evaluate(
    ([x, y]) => {
      const dt = new DataTransfer();
      dt.items.add(new File(['x'], 'plan.pdf'));
      const target = document.elementFromPoint(x, y) ?? window;
      target.dispatchEvent(
        new DragEvent('dragover', {
          dataTransfer: dt,
          bubbles: true,
          cancelable: true,
          clientX: x,
          clientY: y,
        }),
      );
    },
    [x, y],
  );

test('attach zones are dashed and see-through, amber only under the drag, and never over the pinned head', async () => {
  await page.evaluate(() => window.__vdlMain.navigate({ kind: 'checklist', id: 'c1' }));
  await stepRow('Bins').waitFor();
  await startFileDrag(5, 5);
  const zones = page.locator('[data-vdl="step"] [data-vdl="attach-zone"]');
  await zones.first().waitFor();
  const look = (zone) =>
    zone.evaluate((z) => {
      const s = getComputedStyle(z);
      return { style: s.borderTopStyle, border: s.borderTopColor, background: s.backgroundColor };
    });
  const plain = await look(zones.nth(2));
  assert.equal(plain.style, 'dashed');
  const amber = await page.evaluate(() => getComputedStyle(document.body).getPropertyValue('--amber').trim());
  assert.notEqual(plain.border, 'rgb(240, 167, 60)', `a zone not under the drag is not amber (${amber})`);

  // The drag over one zone: that one turns amber, the others stay plain, and the step shows through.
  const box = await zones.nth(2).boundingBox();
  await startFileDrag(box.x + 20, box.y + box.height / 2);
  await waitFor(
    async () => (await look(zones.nth(2))).border === 'rgb(240, 167, 60)',
    'the hovered zone in amber',
  );
  assert.notEqual((await look(zones.nth(1))).border, 'rgb(240, 167, 60)');
  const alpha = (await look(zones.nth(2))).background.match(/rgba\(.*,\s*([\d.]+)\)/);
  assert.ok(
    alpha && Number(alpha[1]) < 0.5,
    `the hovered zone is see-through: ${(await look(zones.nth(2))).background}`,
  );
  await shot('attach-zones');

  // Scrolled so that steps pass under the pinned head: the head stays on top.
  await page.evaluate(() => {
    const scroller =
      document.querySelector('[data-vdl="page-head"]').closest('main, .vdl-page-area') ??
      document.scrollingElement;
    scroller.scrollTop += 260;
    document.scrollingElement.scrollTop += 260;
  });
  await startFileDrag(5, 5);
  const head = await page.locator('[data-vdl="page-head"]').boundingBox();
  const onTop = await page.evaluate(
    ([x, y]) => !!document.elementFromPoint(x, y)?.closest('[data-vdl="page-head"]'),
    [head.x + head.width / 2, head.y + head.height - 4],
  );
  assert.ok(onTop, 'the pinned head is not painted over by a zone');
  await shot('attach-zones-scrolled');
  await page.evaluate(() => window.dispatchEvent(new DragEvent('dragend')));
  await zones.first().waitFor({ state: 'detached' });
});

test('a file from the computer dropped twice on a step is attached once, and the zone says so', async () => {
  const file = join(scratch, 'Float plan.txt');
  writeFileSync(file, 'float goes first');
  const row = stepRow('Float');
  await row.evaluate((e) => e.scrollIntoView({ block: 'center' }));
  const drop = async () => {
    await startFileDrag(5, 5);
    const zone = row.locator('[data-vdl="attach-zone"]');
    await zone.waitFor();
    const box = await zone.boundingBox();
    const r = await app.call('main', 'events.emitTo', {
      label: 'main',
      event: 'files:dropped',
      payload: { paths: [file], x: box.x + box.width / 2, y: box.y + box.height / 2 },
    });
    assert.ok(r.ok, JSON.stringify(r.value));
  };
  await drop();
  await waitFor(
    async () => (stepOf(await project1(), 't5').resources ?? []).length === 1,
    'the file attached',
  );
  await drop();
  await row.locator('[data-vdl="attach-zone"]', { hasText: 'That file is already here' }).waitFor();
  await shot('attach-already-here');
  assert.equal(stepOf(await project1(), 't5').resources.length, 1);
});

test('the keyboard: a skip link reaches the page, Escape closes a step editor and the focus goes back to the step', async () => {
  await page.evaluate(() => window.__vdlMain.navigate({ kind: 'checklist', id: 'c1' }));
  await stepRow('Urn').waitFor();
  // The stop just before the sidebar's first control.
  await page.evaluate(() => document.querySelector('nav button, aside button')?.focus());
  await page.keyboard.press('Shift+Tab');
  assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Skip to the page');
  await shot('skip-link');
  await page.keyboard.press('Enter');
  assert.ok(await page.evaluate(() => !!document.activeElement?.closest('main [data-vdl="title"]')));

  const row = await openStepEditor('Urn');
  await page.keyboard.press('Escape');
  await row.locator('.vdl-step-editor').waitFor({ state: 'detached' });
  await waitFor(
    () =>
      page.evaluate(() => {
        const a = document.activeElement;
        return (
          a?.getAttribute('aria-label') === 'Edit step' &&
          a.closest('[data-vdl="step"]')?.textContent.includes('Urn')
        );
      }),
    'the focus back on the step',
  );
});

test('"+ Link" puts the focus in the new row, and a new checklist opens with its name ready to type', async () => {
  const row = await openStepEditor('Bunting');
  await row.getByRole('button', { name: '+ Resources' }).click();
  await row.getByRole('button', { name: '+ Link' }).click();
  await waitFor(
    () => page.evaluate(() => document.activeElement?.getAttribute('aria-label') === 'Label'),
    'the focus in the new link row',
  );
  await page.keyboard.type('Bunting supplier');
  await shot('new-link-focused');
  await row.getByRole('button', { name: 'Done editing' }).click();

  await page.getByRole('button', { name: 'New checklist' }).click();
  const field = page.getByRole('textbox', { name: 'Checklist name' });
  await field.waitFor();
  await waitFor(
    () =>
      field.evaluate(
        (f) => f === document.activeElement && f.selectionEnd - f.selectionStart === f.value.length,
      ),
    'the new name selected in its field',
  );
  await shot('new-checklist-name');
  await page.keyboard.type('Bake sale');
  await page.keyboard.press('Enter');
  await waitFor(
    async () => (await project1()).checklists.some((c) => c.name === 'Bake sale'),
    'the new name stored',
  );
});

test('a picture after a line of text sits below it, as on the exported page', async () => {
  await page.evaluate(() => window.__vdlMain.navigate({ kind: 'checklist', id: 'c1' }));
  const row = stepRow('Gazebo');
  await row.evaluate((e) => e.scrollIntoView({ block: 'center' }));
  const toggle = page.getByRole('button', { name: 'Show details' });
  if (await toggle.count()) await toggle.click();
  const picture = row.locator('.prose-picture').first();
  await picture.waitFor();
  // The words' own line box, not their paragraph's (which holds the picture too).
  const [lineBottom, pictureTop] = await picture.evaluate((pic) => {
    const text = [...pic.closest('p').childNodes].find((n) => n.nodeType === 3 && n.textContent.trim());
    const range = document.createRange();
    range.selectNodeContents(text);
    return [range.getBoundingClientRect().bottom, pic.getBoundingClientRect().top];
  });
  assert.ok(
    pictureTop >= lineBottom - 1,
    `the picture (top ${pictureTop}) is below the line (bottom ${lineBottom})`,
  );
  await shot('picture-below-text');
});
