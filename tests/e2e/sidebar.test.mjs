// The sidebar on the real program: the project menu, folders and their operations,
// dragging inside the sidebar, arrangement, and deleting with and without a question.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startApp } from './harness.mjs';

// The host's native questions are answered from this file and noted in its log.
const dialogScript = join(mkdtempSync(join(tmpdir(), 'vandrel-dialogs-')), 'answers');
const asked = () =>
  existsSync(`${dialogScript}.log`)
    ? readFileSync(`${dialogScript}.log`, 'utf8')
        .split('\n')
        .filter(Boolean)
        .map((l) => JSON.parse(l))
    : [];

let app;
let page;
before(async () => {
  writeFileSync(dialogScript, '');
  app = await startApp({ env: { VANDREL_DIALOG_SCRIPT: dialogScript } });
  page = await app.page('main');
  await page.locator('.vdl-sidebar').waitFor();
});
after(async () => {
  await app?.stop();
});

const main = (fn, arg) => page.evaluate(fn, arg);
const folders = (kind) =>
  page.evaluate(
    (kind) =>
      [...document.querySelectorAll(`.vdl-list[data-kind="${kind}"] .vdl-folder`)].map(
        (f) => f.dataset.folder,
      ),
    kind,
  );

async function addItem(kind, name, group) {
  return page.evaluate(
    async ([kind, name, group]) => {
      const ops = window.__vdlMain.ops;
      const lib = await (kind === 'checklist' ? ops.addChecklist() : ops.addDoc());
      const id = lib.active.id;
      await ops.rename(kind, id, name);
      if (group) await ops.moveToGroup(lib.activeProjectId, kind, id, group);
      return id;
    },
    [kind, name, group],
  );
}

async function moreMenu(section) {
  await page.getByRole('button', { name: `More for ${section.toLowerCase()}` }).click();
  const menu = page.getByRole('menu', { name: `More for ${section.toLowerCase()}` });
  await menu.waitFor();
  return menu;
}

/** Drags `from` onto `to` with the page's own drag events; answers whether the target accepted. */
async function drag(from, to) {
  await page.evaluate((from) => {
    window.__dt = new DataTransfer();
    document
      .querySelector(from)
      .dispatchEvent(
        new DragEvent('dragstart', { bubbles: true, cancelable: true, dataTransfer: window.__dt }),
      );
  }, from);
  await page.waitForTimeout(50);
  const accepted = await page.evaluate((to) => {
    const target = document.querySelector(to);
    const over = new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: window.__dt });
    target.dispatchEvent(over);
    target.dispatchEvent(
      new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: window.__dt }),
    );
    return over.defaultPrevented;
  }, to);
  await page.evaluate((from) => {
    document
      .querySelector(from)
      ?.dispatchEvent(new DragEvent('dragend', { bubbles: true, dataTransfer: window.__dt }));
  }, from);
  await page.waitForTimeout(100);
  return accepted;
}
const folderRow = (kind, path) =>
  `.vdl-list[data-kind="${kind}"] .vdl-folder[data-folder="${path}"] > .vdl-folder-row`;

test('the project menu lists projects with their item counts and its actions', async () => {
  const button = page.getByTitle('Switch project');
  await button.click();
  const menu = page.getByRole('menu', { name: 'Projects' });
  await menu.waitFor();
  const [b, m] = [await button.boundingBox(), await menu.boundingBox()];
  assert.equal(m.width, 230);
  assert.equal(Math.round(m.y - (b.y + b.height)), 6);
  assert.equal(Math.round(m.x), Math.round(b.x));
  assert.equal(await menu.locator('.vdl-menu-row.vdl-active .vdl-menu-second').textContent(), '2 items');
  for (const action of [
    '+ New project',
    'Import a project…',
    'Export this project…',
    'Delete “Sunday Service”',
  ]) {
    assert.ok(await menu.getByRole('menuitem', { name: action }).isVisible(), action);
  }
  await app.screenshot(page, 'main-window-project-menu');
  // A second click on the button closes it.
  await button.click();
  await menu.waitFor({ state: 'detached' });

  // A new project with one checklist counts "1 item".
  await button.click();
  await menu.getByRole('menuitem', { name: '+ New project' }).click();
  await page.locator('.vdl-project-name', { hasText: 'New project' }).waitFor();
  await page.getByRole('button', { name: 'New checklist' }).click();
  await page.locator('.vdl-row-open', { hasText: 'New checklist' }).waitFor();
  await button.click();
  assert.equal(await menu.locator('.vdl-menu-row.vdl-active .vdl-menu-second').textContent(), '1 item');
  // Choosing a row switches back; Escape is not needed as choosing closes the menu.
  await menu.getByRole('menuitem', { name: /Sunday Service/ }).click();
  await page.locator('.vdl-project-name', { hasText: 'Sunday Service' }).waitFor();
  await menu.waitFor({ state: 'detached' });
});

test('renaming the project: Enter saves the trimmed name, blank gives "Untitled project", Escape cancels', async () => {
  const rename = async (text, key) => {
    await page.getByRole('button', { name: 'Rename project' }).click();
    const field = page.getByRole('textbox', { name: 'Project name' });
    await field.fill(text);
    await field.press(key);
  };
  await rename('  Gala night ', 'Enter');
  await page.locator('.vdl-project-name', { hasText: 'Gala night' }).waitFor();
  assert.equal(await page.locator('.vdl-project-name').textContent(), 'Gala night');
  await rename('Never', 'Escape');
  assert.equal(await page.locator('.vdl-project-name').textContent(), 'Gala night');
  await rename('   ', 'Enter');
  await page.locator('.vdl-project-name', { hasText: 'Untitled project' }).waitFor();
  await rename('Sunday Service', 'Enter');
  await page.locator('.vdl-project-name', { hasText: 'Sunday Service' }).waitFor();
});

test('new folders are named uniquely and renamed in place; a "/" in a new name becomes "-"', async () => {
  for (let i = 0; i < 3; i++) {
    const menu = await moreMenu('Diagrams');
    await menu.getByRole('menuitem', { name: 'New folder' }).click();
    // The new folder's name waits in a field; Escape keeps it as it is.
    await page.getByRole('textbox', { name: 'Folder name' }).press('Escape');
  }
  assert.deepEqual(await folders('diagram'), ['New folder', 'New folder 2', 'New folder 3']);

  await page.locator(folderRow('diagram', 'New folder')).dblclick();
  const field = page.getByRole('textbox', { name: 'Folder name' });
  await field.fill('a');
  await field.press('Enter');
  await page.locator(folderRow('diagram', 'a')).waitFor();
  await page.locator(folderRow('diagram', 'a')).hover();
  await page
    .locator(folderRow('diagram', 'a'))
    .getByRole('button', { name: 'New folder inside this one' })
    .click();
  await page.getByRole('textbox', { name: 'Folder name' }).fill('b');
  await page.getByRole('textbox', { name: 'Folder name' }).press('Enter');
  await page.locator(folderRow('diagram', 'a/b')).waitFor();
  await page.locator(folderRow('diagram', 'a/b')).dblclick();
  await page.getByRole('textbox', { name: 'Folder name' }).fill('c/d');
  await page.getByRole('textbox', { name: 'Folder name' }).press('Enter');
  await page.locator(folderRow('diagram', 'a/c-d')).waitFor();
  assert.deepEqual(await folders('diagram'), ['a', 'a/c-d', 'New folder 2', 'New folder 3']);
  assert.equal(
    await page.locator(folderRow('diagram', 'a')).getAttribute('title'),
    'Click to fold · double-click to rename · drag to move · drop items here',
  );
});

test('removing a folder moves what was in it up one level', async () => {
  const doors = await addItem('checklist', 'Doors', 'Setup');
  const mixer = await addItem('checklist', 'Mixer', 'Setup/Sound');
  await page.locator(folderRow('checklist', 'Setup/Sound')).waitFor();
  await page.locator(folderRow('checklist', 'Setup')).hover();
  await page.locator(folderRow('checklist', 'Setup')).getByRole('button', { name: 'Remove folder' }).click();
  await page.locator(folderRow('checklist', 'Sound')).waitFor();
  assert.deepEqual(await folders('checklist'), ['Sound']);
  // Doors sits at the top level; Mixer inside Sound.
  assert.equal(
    await page.locator(`.vdl-list[data-kind="checklist"] > .vdl-item-row[data-id="${doors}"]`).count(),
    1,
  );
  assert.equal(
    await page.locator(`.vdl-folder[data-folder="Sound"] .vdl-item-row[data-id="${mixer}"]`).count(),
    1,
  );
});

test('drags inside the sidebar: refused onto itself or where it already is, accepted elsewhere', async () => {
  await addItem('doc', 'Plan', 'a/b');
  const list = '.vdl-list[data-kind="doc"]';
  assert.equal(await drag(folderRow('doc', 'a'), folderRow('doc', 'a/b')), false, 'a into a/b');
  assert.equal(await drag(folderRow('doc', 'a/b'), folderRow('doc', 'a')), false, 'a/b into a');
  assert.equal(await drag(folderRow('doc', 'a'), folderRow('checklist', 'Sound')), false, 'another list');
  assert.deepEqual(await folders('doc'), ['a', 'a/b']);
  assert.equal(await drag(folderRow('doc', 'a/b'), list), true, 'a/b to the top');
  await page.waitForFunction(() => document.querySelector('.vdl-folder[data-folder="b"]'));
  assert.deepEqual(await folders('doc'), ['a', 'b']);
  // An item dropped on a folder goes into it.
  const sample = '.vdl-list[data-kind="doc"] > .vdl-item-row';
  assert.equal(await drag(sample, folderRow('doc', 'a')), true);
  await page.waitForFunction(() => document.querySelector('.vdl-folder[data-folder="a"] .vdl-item-row'));
  await app.screenshot(page, 'sidebar-folders');
});

test('arranging by name sorts numbers as numbers and ignores case; most recent puts unchanged items last', async () => {
  // A fresh project keeps the lists small.
  await page.evaluate(() => window.__vdlMain.ops.addProject());
  await page.locator('.vdl-project-name', { hasText: 'New project' }).waitFor();
  const made = [];
  for (const name of ['Step 10', 'apple', 'Step 2', 'Banana', 'Apple']) made.push(await addItem('doc', name));
  const names = () => page.locator('.vdl-list[data-kind="doc"] .vdl-row-name').allTextContents();
  assert.deepEqual(await names(), ['Step 10', 'apple', 'Step 2', 'Banana', 'Apple']);
  await (await moreMenu('Docs')).getByRole('menuitemradio', { name: 'Name' }).click();
  await page.waitForFunction(
    () => document.querySelector('.vdl-list[data-kind="doc"] .vdl-row-name')?.textContent === 'apple',
  );
  assert.deepEqual(await names(), ['apple', 'Apple', 'Banana', 'Step 2', 'Step 10']);
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('vandrel:arrange'))), {
    doc: 'name',
  });
  await (await moreMenu('Docs')).getByRole('menuitemradio', { name: 'Most recent' }).click();
  // Stamped in the order made: the reverse of it (never-changed items would come last).
  await page.waitForFunction(
    () => document.querySelector('.vdl-list[data-kind="doc"] .vdl-row-name')?.textContent === 'Apple',
  );
  assert.deepEqual(await names(), ['Apple', 'Banana', 'Step 2', 'apple', 'Step 10']);
  const menu = await moreMenu('Docs');
  assert.equal(await menu.getByRole('menuitemradio', { checked: true }).textContent(), '✓Most recent');
  await page.keyboard.press('Escape');
  await menu.waitFor({ state: 'detached' });
});

test('deleting a checklist with steps asks first; an empty one goes at once', async () => {
  await page.getByTitle('Switch project').click();
  await page.getByRole('menuitem', { name: /Sunday Service/ }).click();
  await page.locator('.vdl-project-name', { hasText: 'Sunday Service' }).waitFor();
  const row = page.locator('.vdl-item-row', { hasText: 'Sunday Service Setup' });
  const before = asked().length;
  writeFileSync(dialogScript, '"Cancel"\n');
  await row.hover();
  await row.getByRole('button', { name: 'Delete checklist' }).click();
  const until = Date.now() + 10000;
  while (asked().length === before && Date.now() < until) await new Promise((r) => setTimeout(r, 50));
  const questions = asked().slice(before);
  assert.equal(questions.length, 1);
  assert.equal(
    questions[0].text,
    '“Sunday Service Setup” has content in it. Delete this checklist?\n\nIt waits in Recently deleted for 30 days.',
  );
  assert.equal(questions[0].title, 'Delete checklist');
  assert.equal(questions[0].answer, 'Cancel');
  await page.waitForTimeout(200);
  assert.equal(await row.count(), 1, 'Cancel keeps it');

  const empty = await addItem('checklist', 'Empty one');
  const emptyRow = page.locator(`.vdl-item-row[data-id="${empty}"]`);
  await emptyRow.hover();
  await emptyRow.getByRole('button', { name: 'Delete checklist' }).click();
  await emptyRow.waitFor({ state: 'detached' });
  assert.equal(asked().length, before + 1, 'no question for an empty checklist');
  assert.match(
    await page.locator('.vdl-foot-button', { hasText: 'Recently deleted' }).textContent(),
    /Recently deleted1/,
  );
});

test('Files lists the project files; its folders start folded and fold again when the section does', async () => {
  await page.evaluate(async () => {
    const ops = window.__vdlMain.ops;
    const lib = await ops.select(null);
    const file = (n) => ({
      id: `file-${n}`,
      kind: 'file',
      label: `${n}.pdf`,
      target: `attachments/${n}.pdf`,
    });
    await ops.addFiles(lib.activeProjectId, [file('plan'), file('rota')]);
    await ops.moveToGroup(lib.activeProjectId, 'file', 'attachments/rota.pdf', 'Paper');
  });
  const files = page.locator('[data-section="Files"]');
  await files.getByText('plan.pdf').waitFor();
  const paper = page.locator(folderRow('file', 'Paper'));
  await paper.waitFor();
  // Folded by default: the filed file is hidden until the folder opens.
  assert.equal(await files.getByText('rota.pdf').count(), 0);
  await paper.click();
  await files.getByText('rota.pdf').waitFor();
  const heading = files.locator('.vdl-section-toggle');
  await heading.click();
  assert.equal(await heading.getAttribute('title'), 'Show files');
  await heading.click();
  await paper.waitFor();
  assert.equal(await files.getByText('rota.pdf').count(), 0, 'the folder is folded again');
});
