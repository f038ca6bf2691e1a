// Drawings in the real program: drawing with the pointer, saving the three files,
// the sidebar's list, placing a drawing on a step, renaming, closing with unsaved
// changes, a taken name, saving to the computer and a broken scene file.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';
import { after, before, test } from 'node:test';
import { startApp } from './harness.mjs';

const scratch = mkdtempSync(join(tmpdir(), 'vandrel-diagrams-'));
const dialogScript = join(scratch, 'answers');
const dialogLog = () =>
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

async function library() {
  const r = await app.call('main', 'library.load');
  assert.ok(r.ok, JSON.stringify(r.value));
  return r.value.library;
}
const activeProject = (lib) => lib.projects.find((p) => p.id === lib.activeProjectId);

async function waitFor(check, what, ms = 10000) {
  const until = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

const editor = () => page.locator('[data-vdl="diagram-editor"]');
const openId = () => page.evaluate(() => window.__vdlDiagram?.id ?? null);
const elements = () =>
  page.evaluate(() =>
    window.__vdlDiagram.api.getSceneElements().map((e) => ({ id: e.id, type: e.type, text: e.text ?? null })),
  );
const sceneFile = (id) => join(app.dataDir, 'diagrams', `${id}.excalidraw`);

async function waitForCanvas() {
  await editor().waitFor();
  await page.locator('.excalidraw canvas.interactive').waitFor();
  await waitFor(openId, 'the drawing component');
}

/** Drags a shape of the given tool (its shortcut key) between two canvas points. */
async function drawShape(key, from, to) {
  const box = await page.locator('.excalidraw canvas.interactive').boundingBox();
  await page.keyboard.press(key);
  await page.mouse.move(box.x + from[0], box.y + from[1]);
  await page.mouse.down();
  await page.mouse.move(box.x + (from[0] + to[0]) / 2, box.y + (from[1] + to[1]) / 2, { steps: 4 });
  await page.mouse.move(box.x + to[0], box.y + to[1], { steps: 4 });
  await page.mouse.up();
}

async function writeText(at, text) {
  const box = await page.locator('.excalidraw canvas.interactive').boundingBox();
  await page.keyboard.press('t');
  await page.mouse.click(box.x + at[0], box.y + at[1]);
  await page.locator('.excalidraw textarea').waitFor();
  await page.keyboard.type(text);
  await page.keyboard.press('Escape');
}

async function newDrawing() {
  await page.getByRole('button', { name: 'Draw a new diagram' }).click();
  await waitForCanvas();
  return openId();
}

async function setName(name) {
  const field = page.getByLabel('Diagram name');
  await field.fill(name);
}

before(async () => {
  writeFileSync(dialogScript, '');
  app = await startApp({ env: { VANDREL_DIALOG_SCRIPT: dialogScript } });
  page = await app.page('main');
  await page.setViewportSize?.({ width: 1280, height: 820 }).catch(() => {});
  await page.locator('[data-vdl="meta"]').waitFor();
});
after(async () => {
  await app?.stop();
});

let roomId;

test('a drawing made with the pointer saves its scene and both previews, and is listed', async () => {
  const opened = Date.now();
  roomId = await newDrawing();
  console.log(`# editor opened in ${Date.now() - opened} ms (first time, component loaded)`);
  assert.match(roomId, /^diagram-[0-9a-f-]{36}$/);
  await drawShape('r', [380, 200], [600, 340]);
  await writeText([760, 240], 'Stage');
  await waitFor(async () => (await elements()).length === 2, 'the rectangle and the text');
  await app.screenshot(page, 'diagram-editor');
  await setName('Room layout');
  await page.locator('[data-vdl="diagram-save"]').click();
  await page.locator('.vdl-diagram-notice', { hasText: 'Saved' }).waitFor();

  const scene = readFileSync(sceneFile(roomId), 'utf8');
  assert.ok(!scene.includes('\n'), 'the scene is written without indentation');
  const parsed = JSON.parse(scene);
  assert.deepEqual(Object.keys(parsed), ['type', 'version', 'elements', 'appState', 'files']);
  assert.deepEqual(parsed.appState, { viewBackgroundColor: '#ffffff' });
  assert.deepEqual(parsed.elements.map((e) => e.type).sort(), ['rectangle', 'text']);
  for (const file of [`${roomId}.svg`, `${roomId}-dark.svg`]) {
    const svg = readFileSync(join(app.dataDir, 'images', file), 'utf8');
    assert.match(svg, /^<svg[\s>]/, file);
    assert.ok(svg.includes('Stage'), `${file} shows the text`);
  }
  assert.ok(!readFileSync(join(app.dataDir, 'images', `${roomId}.svg`), 'utf8').includes('https://'));

  const project = activeProject(await library());
  assert.deepEqual(
    project.diagrams.map((d) => d.name),
    ['Room layout'],
  );
  await page.locator('.vdl-item-row', { hasText: 'Room layout' }).waitFor();
  // Clean: closes at once.
  await page.getByRole('button', { name: 'Close', exact: true }).click();
  await editor().waitFor({ state: 'detached' });
});

test('placed on a step it shows there, and a name saved from the bar renames the placement', async () => {
  const lib = await library();
  const project = activeProject(lib);
  const checklist = project.checklists[0];
  const [first] = checklist.sections;
  const target = first.tasks[0];
  const placed = {
    ...checklist,
    sections: [
      {
        ...first,
        tasks: [
          { ...target, details: `Where things go:\n\n![Room layout|320](images/${roomId}.svg)\n` },
          ...first.tasks.slice(1),
        ],
      },
      ...checklist.sections.slice(1),
    ],
  };
  // Through the window's own operations, so its copy of the library follows.
  await page.evaluate(([pid, c]) => window.__vdlMain.ops.updateChecklist(pid, c), [project.id, placed]);
  await page.evaluate(([kind, id]) => window.__vdlMain.navigate({ kind, id }), ['checklist', checklist.id]);
  await page.getByRole('button', { name: 'Show details' }).click();
  const picture = page.locator(`img[src*="${roomId}"]`).first();
  await picture.waitFor();
  await waitFor(() => picture.evaluate((img) => img.complete && img.naturalWidth > 0), 'the preview to load');
  await app.screenshot(page, 'diagram-placed-on-step');

  // The placement's Edit button opens it; the bar's name renames every placement.
  await picture.hover();
  await page.getByTitle('Edit this diagram').first().click();
  await waitForCanvas();
  assert.equal(await openId(), roomId);
  assert.equal(await page.getByLabel('Diagram name').inputValue(), 'Room layout');
  await setName('Hall layout');
  // The drawing takes a typed name when it is saved.
  await page.locator('[data-vdl="diagram-save"]').click();
  const renamed = await waitFor(async () => {
    const c = activeProject(await library()).checklists[0];
    const details = c.sections[0].tasks[0].details;
    return details.includes('![Hall layout|320]') && details;
  }, 'the alt text to follow');
  assert.ok(renamed.includes(`images/${roomId}.svg`));
  // The "More" menu names where it is shown.
  await page.getByRole('button', { name: 'More', exact: true }).click();
  await page.getByText('Shown on').waitFor();
  await page
    .getByTitle(/^Go to /)
    .first()
    .waitFor();
  await page.keyboard.press('Escape');
});

test('closing with unsaved changes asks, and Discard keeps the saved scene', async () => {
  const before = readFileSync(sceneFile(roomId));
  await drawShape('o', [700, 420], [820, 500]);
  await waitFor(async () => (await elements()).length === 3, 'the ellipse');
  assert.equal(
    await page.getByRole('button', { name: 'Close', exact: true }).getAttribute('title'),
    'Close (asks about unsaved changes)',
  );
  answer('Discard');
  await page.getByRole('button', { name: 'Close', exact: true }).click();
  await editor().waitFor({ state: 'detached' });
  const asked = dialogLog().at(-1);
  assert.equal(asked.title, 'Save before closing?');
  assert.equal(asked.text, "Your changes to this diagram haven't been saved.");
  assert.deepEqual(readFileSync(sceneFile(roomId)), before);
});

test('a second drawing under a taken name asks for another one', async () => {
  const id = await newDrawing();
  await drawShape('r', [400, 150], [520, 240]);
  await waitFor(async () => (await elements()).length === 1, 'the rectangle');
  await setName('hall layout ');
  await page.locator('[data-vdl="diagram-save"]').click();
  const ask = page.getByRole('dialog', { name: 'Choose another name' });
  await ask.waitFor();
  await ask
    .getByText('There\u2019s already a diagram called \u201chall layout\u201d')
    .waitFor()
    .catch(async () => {
      await ask.getByText(/already a diagram called/).waitFor();
    });
  const field = ask.getByLabel('New name');
  assert.equal(await field.inputValue(), 'hall layout (copy 1)');
  await field.fill('Hall Layout');
  await ask.getByText('That name is taken too.').waitFor();
  assert.ok(await ask.getByRole('button', { name: 'Save' }).isDisabled());
  await field.fill('Car park route');
  await ask.getByRole('button', { name: 'Save' }).click();
  await page.locator('.vdl-diagram-notice', { hasText: 'Saved' }).waitFor();
  assert.ok(existsSync(sceneFile(id)));
  const names = activeProject(await library()).diagrams.map((d) => d.name);
  assert.deepEqual(names, ['Hall layout', 'Car park route']);
  await page.getByRole('button', { name: 'Close', exact: true }).click();
  await editor().waitFor({ state: 'detached' });
});

/** The scene a PNG carries in its text chunk. */
function pngScene(bytes) {
  assert.deepEqual([...bytes.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10]);
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.subarray(at + 4, at + 8).toString('latin1');
    const data = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'tEXt') {
      const zero = data.indexOf(0);
      if (data.subarray(0, zero).toString('latin1') === 'application/vnd.excalidraw+json') {
        const wrapper = JSON.parse(data.subarray(zero + 1).toString('latin1'));
        const text = wrapper.compressed
          ? inflateSync(Buffer.from(wrapper.encoded, 'latin1')).toString('utf8')
          : wrapper.encoded;
        return JSON.parse(text);
      }
    }
    at += 12 + length;
  }
  return null;
}

test('"Save to your computer" writes an Excalidraw file, an SVG and a PNG with the drawing inside', async () => {
  await page.locator('.vdl-item-row', { hasText: 'Hall layout' }).getByTitle('Open the drawing').click();
  await waitForCanvas();
  await waitFor(async () => (await elements()).length === 2, 'the saved scene');
  const want = (await elements()).map((e) => e.id).sort();
  const out = join(scratch, 'out');
  mkdirSync(out, { recursive: true });
  const save = async (entry, file) => {
    answer(join(out, file));
    await page.locator('[data-testid="main-menu-trigger"]').click();
    await page.getByText(entry, { exact: true }).click();
    await page.locator('.vdl-diagram-notice', { hasText: 'Saved to your computer' }).waitFor();
    await waitFor(() => existsSync(join(out, file)), file);
    const asked = dialogLog().at(-1);
    return { asked, path: join(out, file) };
  };

  const ex = await save('Excalidraw file…', 'hall.excalidraw');
  assert.equal(ex.asked.title, 'Save the diagram as an Excalidraw drawing');
  assert.equal(ex.asked.defaultPath, 'Hall layout.excalidraw');
  const file = JSON.parse(readFileSync(ex.path, 'utf8'));
  assert.equal(file.type, 'excalidraw');
  assert.deepEqual(file.elements.map((e) => e.id).sort(), want);

  const svg = await save('SVG picture…', 'hall.svg');
  assert.equal(svg.asked.title, 'Save the diagram as a SVG picture');
  const svgText = readFileSync(svg.path, 'utf8');
  const parsed = await page.evaluate(
    (t) => new DOMParser().parseFromString(t, 'image/svg+xml').documentElement.nodeName,
    svgText,
  );
  assert.equal(parsed, 'svg');
  assert.ok(svgText.includes('payload-type:application/vnd.excalidraw+json'), 'the SVG carries the scene');

  const png = await save('PNG picture…', 'hall.png');
  const scene = pngScene(readFileSync(png.path));
  assert.ok(scene, 'the PNG carries the scene');
  assert.deepEqual(scene.elements.map((e) => e.id).sort(), want);

  await page.locator('[data-testid="main-menu-trigger"]').click();
  await page.getByText('PDF…', { exact: true }).waitFor();
  await app.screenshot(page, 'diagram-editor-menu');
  await page.keyboard.press('Escape');
  await page.getByRole('button', { name: 'More', exact: true }).click();
  await page.getByText('Shown on').waitFor();
  await app.screenshot(page, 'diagram-editor-more');
  await page.keyboard.press('Escape');
});

test('the table menu, and the dark canvas', async () => {
  await page.getByRole('button', { name: '+ Table' }).click();
  const menu = page.locator('[data-vdl="table-menu"]');
  await menu.waitFor();
  await menu.getByLabel('Rows').fill('25');
  await menu.getByLabel('Columns').fill('25');
  await menu.getByText('625 cells is more than the canvas draws comfortably (600).').waitFor();
  assert.ok(await menu.getByRole('button', { name: 'Draw it' }).isDisabled());
  await menu.getByLabel('Rows').fill('3');
  await menu.getByLabel('Columns').fill('4');
  await menu.getByText('12 cells, with a heading row').waitFor();
  await app.screenshot(page, 'diagram-table-menu');
  await menu.getByRole('button', { name: 'Draw it' }).click();
  await waitFor(
    async () => (await elements()).filter((e) => e.type === 'rectangle').length === 13,
    'the cells',
  );
  const headings = (await elements()).filter((e) => e.text?.startsWith('Heading')).map((e) => e.text);
  assert.deepEqual(headings.sort(), ['Heading 1', 'Heading 2', 'Heading 3', 'Heading 4']);

  // Tab moves text editing from one cell to the next in reading order.
  const editing = () =>
    page.evaluate(() => window.__vdlDiagram.api.getAppState().editingTextElement?.text ?? null);
  const cell = await page.evaluate(() => {
    const api = window.__vdlDiagram.api;
    const text = api.getSceneElements().find((e) => e.text === 'Heading 1');
    api.updateScene({ appState: { selectedElementIds: { [text.containerId]: true } } });
    return text.containerId;
  });
  assert.ok(cell);
  // Enter must reach the canvas, not the last button pressed.
  await page.evaluate(() => document.activeElement?.blur());
  await page.keyboard.press('Enter');
  await waitFor(async () => (await editing()) === 'Heading 1', 'editing the first heading');
  await page.keyboard.press('Tab');
  await waitFor(async () => (await editing()) === 'Heading 2', 'Tab to move to the second heading');
  await page.keyboard.press('Shift+Tab');
  await waitFor(async () => (await editing()) === 'Heading 1', 'Shift+Tab to move back');
  await page.keyboard.press('Escape');

  await page.getByRole('button', { name: 'More', exact: true }).click();
  // The canvas opens dark, as the app looks; "Light canvas" switches it for this sitting.
  await page.locator('.excalidraw.theme--dark').waitFor();
  await page.getByText('Light canvas').click();
  await page.locator('.excalidraw:not(.theme--dark)').waitFor();
  await page.keyboard.press('Escape');
  await app.screenshot(page, 'diagram-editor-light');
  answer('Discard');
  await page.getByRole('button', { name: 'Close', exact: true }).click();
  await editor().waitFor({ state: 'detached' });
});

test('a broken scene file opens empty and is left untouched', async () => {
  const lib = await library();
  const project = activeProject(lib);
  const id = 'diagram-00000000-0000-4000-8000-000000000001';
  const broken = Buffer.from('{"type":"excalidraw","elements":[{"type":"rect');
  writeFileSync(sceneFile(id), broken);
  await page.evaluate(
    ([pid, did]) => window.__vdlMain.ops.setDiagramListed(pid, did, true, 'Broken'),
    [project.id, id],
  );
  await page.locator('.vdl-item-row', { hasText: 'Broken' }).getByTitle('Open the drawing').click();
  await waitForCanvas();
  assert.deepEqual(await elements(), []);
  await page.getByRole('button', { name: 'Close', exact: true }).click();
  await editor().waitFor({ state: 'detached' });
  assert.deepEqual(readFileSync(sceneFile(id)), broken);
});
