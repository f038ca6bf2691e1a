// The main window on the real program: loading, layout, the divider, navigation and
// the back trail, the Recently deleted panel.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { after, before, test } from 'node:test';
import { startApp } from './harness.mjs';

let app;
let page;
before(async () => {
  app = await startApp();
  page = await app.page('main');
  await page.locator('.vdl-sidebar').waitFor();
});
after(async () => {
  await app?.stop();
});

const sidebarWidth = (p = page) =>
  p.evaluate(() => document.querySelector('.vdl-sidebar').getBoundingClientRect().width);
const active = () => page.evaluate(() => document.querySelector('.vdl-item')?.dataset.id ?? null);
const trail = () => page.evaluate(() => window.__vdlMain.trail().map((r) => r.id));

/** Adds a checklist through the interface's own operations; answers its id. */
async function newChecklist(name) {
  return page.evaluate(async (name) => {
    const lib = await window.__vdlMain.ops.addChecklist();
    const id = lib.active.id;
    await window.__vdlMain.ops.rename('checklist', id, name);
    return id;
  }, name);
}
async function dismissBack() {
  const dismiss = page.getByRole('button', { name: 'Dismiss Back' });
  if ((await dismiss.count()) > 0) await dismiss.click();
}
const navigate = (id, kind = 'checklist') =>
  page.evaluate(([id, kind]) => window.__vdlMain.navigate({ kind, id }), [id, kind]);

test('the sample library shows in the sidebar beside the active checklist', async () => {
  await page.locator('.vdl-project-name', { hasText: 'Sunday Service' }).waitFor();
  await page.locator('.vdl-item h1', { hasText: 'Sunday Service Setup' }).waitFor();
  for (const heading of ['Checklists', 'Docs', 'Diagrams', 'Files', 'External folders']) {
    assert.equal(
      await page.locator(`[data-section="${heading}"] .vdl-section-toggle`).getAttribute('title'),
      `Hide ${heading.toLowerCase()}`,
    );
  }
  assert.ok(await page.getByText('How the sound system is wired').isVisible());
  assert.ok(await page.getByText('No diagrams yet.').isVisible());
  assert.ok(existsSync(await app.screenshot(page, 'main-window')));
});

test('the divider drags within 190…460, resets on double-click, and the width survives a reload', async () => {
  const divider = page.locator('[data-vdl="resizer"]');
  assert.equal(await divider.getAttribute('title'), 'Drag to resize · double-click to reset');
  assert.equal(await divider.getAttribute('role'), 'separator');
  const drag = async (x) => {
    const box = await divider.boundingBox();
    await page.mouse.move(box.x + 2, box.y + 200);
    await page.mouse.down();
    await page.mouse.move(x, 300, { steps: 4 });
    await page.mouse.up();
  };
  await drag(20);
  assert.equal(await sidebarWidth(), 190);
  await drag(900);
  assert.equal(await sidebarWidth(), 460);
  await drag(333);
  assert.equal(await sidebarWidth(), 333);
  assert.equal(await page.evaluate(() => localStorage.getItem('vandrel:sidebar-width')), '333');
  await page.reload();
  await page.locator('.vdl-sidebar').waitFor();
  assert.equal(await sidebarWidth(), 333);
  await page.locator('[data-vdl="resizer"]').dblclick();
  assert.equal(await sidebarWidth(), 260);
  assert.equal(await page.evaluate(() => localStorage.getItem('vandrel:sidebar-width')), '260');
});

test('stored sidebar widths are read back clamped, or 260 when unusable', async () => {
  for (const [stored, want] of [
    ['0', 260],
    ['abc', 260],
    ['1000', 460],
    ['120', 190],
  ]) {
    await page.evaluate((v) => localStorage.setItem('vandrel:sidebar-width', v), stored);
    await page.reload();
    await page.locator('.vdl-sidebar').waitFor();
    assert.equal(await sidebarWidth(), want, `stored ${stored}`);
  }
  await page.evaluate(() => localStorage.removeItem('vandrel:sidebar-width'));
  await page.reload();
  await page.locator('.vdl-sidebar').waitFor();
});

test('following links builds the back trail; the bar names where Back goes', async () => {
  const a = await newChecklist('Alpha');
  const b = await newChecklist('Bravo');
  const c = await newChecklist('Charlie');
  await dismissBack();
  await navigate(a);
  await navigate(b);
  await navigate(c);
  // Navigating to the item already shown adds nothing; selecting in the sidebar neither.
  await navigate(c);
  await page.locator('.vdl-row-open', { hasText: 'Charlie' }).click();
  assert.deepEqual((await trail()).slice(-2), [a, b]);
  const back = page.locator('.vdl-back');
  await back.filter({ hasText: 'Back to Bravo' }).waitFor();
  assert.equal(await back.getAttribute('title'), 'Back to Bravo (Alt+←)');
  await back.click();
  await page.locator('.vdl-item h1', { hasText: 'Bravo' }).waitFor();
  await back.filter({ hasText: 'Back to Alpha' }).waitFor();
  await page.getByRole('button', { name: 'Dismiss Back' }).click();
  await back.waitFor({ state: 'detached' });
  assert.deepEqual(await trail(), []);
});

test('following 60 links keeps the 50 most recent origins', async () => {
  const x = await newChecklist('Xray');
  const y = await newChecklist('Yankee');
  let from = y;
  for (let i = 0; i < 60; i++) {
    const to = from === x ? y : x;
    await navigate(to);
    from = to;
  }
  const t = await trail();
  assert.equal(t.length, 50);
  await page.getByRole('button', { name: 'Dismiss Back' }).click();
});

test('going back skips deleted items; with none left the bar goes and the shortcut does nothing', async () => {
  const one = await newChecklist('One');
  const two = await newChecklist('Two');
  const three = await newChecklist('Three');
  await navigate(one);
  await navigate(two);
  await navigate(three);
  await page.evaluate((id) => window.__vdlMain.ops.remove('checklist', id), two);
  await navigate(three);
  const back = page.locator('.vdl-back');
  await back.filter({ hasText: 'Back to One' }).waitFor();
  // Alt+← in a text field moves the cursor and does not go back.
  await page.getByRole('button', { name: 'Rename project' }).click();
  const field = page.getByRole('textbox', { name: 'Project name' });
  await field.press('Alt+ArrowLeft');
  assert.equal(await active(), three);
  await field.press('Escape');
  // Outside a text field it does.
  await page.locator('.vdl-page-area').click();
  await page.keyboard.press('Alt+ArrowLeft');
  await page.locator('.vdl-item h1', { hasText: 'One' }).waitFor();
  assert.equal(await active(), one);
  // A trail whose every entry has vanished: no bar, and the shortcut does nothing.
  await dismissBack();
  await navigate(three);
  await page.evaluate((id) => window.__vdlMain.ops.remove('checklist', id), one);
  await back.waitFor({ state: 'detached' });
  await page.keyboard.press('Alt+ArrowLeft');
  assert.equal(await active(), three);
});

test('Recently deleted lists what went, restores it and deletes it for good', async () => {
  const doc = await page.evaluate(async () => {
    const lib = await window.__vdlMain.ops.addDoc();
    await window.__vdlMain.ops.rename('doc', lib.active.id, 'Scratch');
    return lib.active.id;
  });
  // An empty doc goes without a question.
  await page.locator(`.vdl-item-row[data-id="${doc}"]`).hover();
  await page.locator(`.vdl-item-row[data-id="${doc}"] .vdl-row-bin`).click();
  await page.locator(`.vdl-item-row[data-id="${doc}"]`).waitFor({ state: 'detached' });
  await page.locator('.vdl-foot-button', { hasText: 'Recently deleted' }).click();
  const panel = page.getByRole('dialog', { name: 'Recently deleted' });
  await panel.waitFor();
  const row = panel.locator('.vdl-deleted-row').first();
  assert.equal(await row.locator('.vdl-deleted-kind').textContent(), 'Doc');
  assert.equal(await row.locator('.vdl-deleted-name').textContent(), 'Scratch');
  assert.equal(await row.locator('.vdl-deleted-left').textContent(), '29 days left');
  await app.screenshot(page, 'main-window-recently-deleted');
  await row.getByRole('button', { name: 'Restore' }).click();
  await page.locator(`.vdl-item-row[data-id="${doc}"]`).waitFor();
  // Delete again, then for good.
  await page.keyboard.press('Escape');
  await panel.waitFor({ state: 'detached' });
  await page.evaluate((id) => window.__vdlMain.ops.remove('doc', id), doc);
  await page.locator('.vdl-foot-button', { hasText: 'Recently deleted' }).click();
  await panel.waitFor();
  while ((await panel.locator('.vdl-deleted-row').count()) > 0) {
    const n = await panel.locator('.vdl-deleted-row').count();
    await panel.locator('.vdl-deleted-row').first().getByRole('button', { name: 'Delete now' }).click();
    await page.waitForFunction((n) => document.querySelectorAll('.vdl-deleted-row').length < n, n);
  }
  await panel.getByText('Nothing has been deleted lately.').waitFor();
  // A click on the backdrop closes it.
  await page.mouse.click(5, 5);
  await panel.waitFor({ state: 'detached' });
});

test('a store file that cannot be read is named, left untouched, and nothing is saved', async () => {
  const { mkdtempSync, mkdirSync, writeFileSync, readFileSync, rmSync } = await import('node:fs');
  const { join } = await import('node:path');
  const { tmpdir } = await import('node:os');
  const home = mkdtempSync(join(tmpdir(), 'vandrel-e2e-'));
  const dir = join(home, 'com.quillfen.vandrel');
  mkdirSync(dir, { recursive: true });
  const garbage = '{"projectIds": [tru';
  writeFileSync(join(dir, 'vandrel.json'), garbage);
  const broken = await startApp({ dataHome: home });
  try {
    const p = await broken.page('main');
    const alert = p.getByRole('alert');
    await alert.waitFor();
    assert.match(await alert.textContent(), /vandrel\.json/);
    assert.match(await alert.textContent(), /left untouched, and nothing will be saved/);
    assert.equal(await p.locator('.vdl-sidebar').count(), 0);
  } finally {
    await broken.stop();
    assert.equal(readFileSync(join(dir, 'vandrel.json'), 'utf8'), garbage);
    rmSync(home, { recursive: true, force: true });
  }
});

test('the sidebar width and the zoom are the same after a restart', async () => {
  const divider = page.locator('[data-vdl="resizer"]');
  const box = await divider.boundingBox();
  await page.mouse.move(box.x + 2, box.y + 100);
  await page.mouse.down();
  await page.mouse.move(301, 200, { steps: 3 });
  await page.mouse.up();
  await app.call('main', 'events.emitTo', { label: 'main', event: 'zoom', payload: 'in' });
  await page.waitForFunction(() => localStorage.getItem('vandrel:zoom') === '1.1');
  await app.stop({ keepData: true });
  const dataHome = app.dataHome;
  app = await startApp({ dataHome });
  page = await app.page('main');
  await page.locator('.vdl-sidebar').waitFor();
  // The restored zoom scales the page, so the measured width may be off by rounding.
  assert.equal(Math.round(await sidebarWidth()), 301);
  assert.equal(await page.evaluate(() => localStorage.getItem('vandrel:sidebar-width')), '301');
  assert.equal(await page.evaluate(() => localStorage.getItem('vandrel:zoom')), '1.1');
});
