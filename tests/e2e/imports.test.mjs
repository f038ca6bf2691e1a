// Imports in the real program: a project file from the project menu, an exported page
// and a Markdown file from the sections' "⋯" menus (the open dialog answered from the
// scripted answers), the AI dialog's copy, download, paste and create, and a refused import that
// shows "Couldn't import that file" and leaves the library and the data folder as
// they were.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { loadLibrary, nativeQuestions, startMain } from './fixtures.mjs';
import { png } from './png.mjs';

const questions = nativeQuestions('vandrel-imports-e2e-');
const { work, answer, asked } = questions;

let app;
let page;
before(async () => {
  ({ app, page } = await startMain({ questions }));
});
after(async () => {
  await app?.stop();
});

const library = () => loadLibrary(app);
const active = async () => {
  const lib = await library();
  return lib.projects.find((p) => p.id === lib.activeProjectId);
};
const filesIn = (sub) => {
  const dir = join(app.dataDir, sub);
  return existsSync(dir) ? readdirSync(dir).sort() : [];
};

async function moreMenu(section) {
  await page.getByRole('button', { name: `More for ${section}` }).click();
  const menu = page.getByRole('menu', { name: `More for ${section}` });
  await menu.waitFor();
  return menu;
}

const pageWith = (value) =>
  `<!doctype html><html><head><script>document.title = 'ran';</script></head><body><h1>Exported</h1>` +
  `<script type="application/json" id="vdl-data">${JSON.stringify(value)}</script></body></html>`;

test('an exported checklist page imports through the Checklists menu and opens', async () => {
  const file = join(work, 'load-in.html');
  writeFileSync(
    file,
    pageWith({
      itemKind: 'checklist',
      id: 'old',
      name: 'Load-in',
      sections: [
        { name: 'Dock', collapsed: false, tasks: [{ id: 't', title: 'Open the dock door', done: true }] },
      ],
    }),
  );
  answer(file);
  const before = asked().length;
  await (await moreMenu('checklists')).getByRole('menuitem', { name: /^Import an exported page/ }).click();
  await page.locator('[data-vdl="title"]', { hasText: 'Load-in' }).waitFor();
  const question = asked()[before];
  assert.equal(question.dialog, 'open');
  assert.equal(question.title, 'Import a checklist');
  assert.deepEqual(question.filters, [{ name: 'Exported page (.html)', extensions: ['html', 'htm'] }]);
  const checklist = (await active()).checklists.find((c) => c.name === 'Load-in');
  assert.notEqual(checklist.id, 'old');
  assert.equal(checklist.sections[0].tasks[0].title, 'Open the dock door');
  assert.notEqual(await page.title(), 'ran', 'nothing in the page ran');
  await app.screenshot(page, 'imports-checklist-page');
});

test('a refused import shows the reason and leaves library and data folder as they were', async () => {
  const file = join(work, 'checklist-page.html');
  writeFileSync(file, pageWith({ name: 'Not a doc', tasks: [] }));
  answer(file, 'Ok');
  const libBefore = JSON.stringify(await library());
  const [images, attachments] = [filesIn('images'), filesIn('attachments')];
  const before = asked().length;
  await (await moreMenu('docs')).getByRole('menuitem', { name: /^Import an exported page/ }).click();
  for (let i = 0; i < 100 && asked().length < before + 2; i++) await new Promise((r) => setTimeout(r, 100));
  const message = asked()[before + 1];
  assert.equal(message.dialog, 'message');
  assert.equal(message.title, "Couldn't import that file");
  assert.equal(message.text, 'That file holds a checklist — import it with the button beside Checklists.');
  assert.equal(message.kind, 'error');
  assert.equal(JSON.stringify(await library()), libBefore);
  assert.deepEqual([filesIn('images'), filesIn('attachments')], [images, attachments]);
});

test('a Markdown file imports as a doc with the picture beside it', async () => {
  mkdirSync(join(work, 'md', 'Wiring images'), { recursive: true });
  writeFileSync(join(work, 'md', 'Wiring images', 'stage plan.png'), png(240, 120));
  const file = join(work, 'md', 'wiring.md');
  writeFileSync(file, '\ufeff# Wiring\r\n\r\nThe plan:\r\n\r\n![Plan](Wiring%20images/stage%20plan.png)\r\n');
  answer(file);
  const before = asked().length;
  await (await moreMenu('docs')).getByRole('menuitem', { name: /^Import a Markdown or text file/ }).click();
  await page.locator('[data-vdl="title"]', { hasText: 'Wiring' }).waitFor();
  assert.deepEqual(asked()[before].filters, [
    { name: 'Markdown or text', extensions: ['md', 'markdown', 'txt'] },
  ]);
  const doc = (await active()).docs.find((d) => d.name === 'Wiring');
  assert.match(doc.body, /^The plan:\n\n!\[Plan\]\(<images\/[0-9a-f]{16}-stage plan\.png>\)\n$/);
  assert.ok(filesIn('images').some((f) => f.endsWith('-stage plan.png')));
  // The stored picture is drawn, not reported missing.
  await page.locator('main img[src*="stage"]').waitFor();
  assert.equal(await page.locator('.prose-missing').count(), 0);
  await app.screenshot(page, 'imports-markdown-doc');
});

test('a project file imports from the project menu as a new active project, links and files intact', async () => {
  const file = join(work, 'crew.vdl');
  writeFileSync(
    file,
    JSON.stringify({
      itemKind: 'project',
      id: 'P',
      name: 'Crew',
      checklists: [
        {
          id: 'C',
          name: 'Setup',
          description: 'Read [Wiring](vdl:doc/D) first',
          resources: [
            {
              id: 'r',
              label: 'Budget',
              kind: 'file',
              target: '/x/budget.txt',
              data: 'data:text/plain;base64,aGk=',
            },
          ],
          sections: [
            { id: 'S', name: '', collapsed: false, tasks: [{ id: 'T', title: 'Plug in', details: '' }] },
          ],
        },
      ],
      docs: [{ id: 'D', name: 'Wiring', body: 'Back to [Setup](vdl:checklist/C)', resources: [] }],
      files: [],
      diagrams: [],
    }),
  );
  answer(file);
  const before = asked().length;
  await page.getByTitle('Switch project').click();
  await page
    .getByRole('menu', { name: 'Projects' })
    .getByRole('menuitem', { name: 'Import a project…' })
    .click();
  await page.locator('.vdl-project-name', { hasText: 'Crew' }).waitFor();
  assert.equal(asked()[before].title, 'Import a project');
  const project = await active();
  assert.equal(project.name, 'Crew');
  const [setup, wiring] = [project.checklists[0], project.docs[0]];
  assert.equal(setup.description, `Read [Wiring](vdl:doc/${wiring.id}) first`);
  assert.equal(wiring.body, `Back to [Setup](vdl:checklist/${setup.id})`);
  const restored = setup.resources[0].target;
  assert.ok(restored.startsWith(join(app.dataDir, 'attachments')), restored);
  assert.equal(readFileSync(restored, 'utf8'), 'hi');
  await page.locator('[data-vdl="title"]', { hasText: 'Setup' }).waitFor();
  await app.screenshot(page, 'imports-project');
});

test('the AI dialog copies the prompt, keeps a bad answer with its error, and creates from a good one', async () => {
  await (
    await moreMenu('checklists')
  )
    .getByRole('menuitem', { name: /^Import from a document \(AI\)/ })
    .click();
  const dialog = page.getByRole('dialog', { name: 'Import a checklist' });
  await dialog.waitFor();
  const create = dialog.getByRole('button', { name: 'Create checklist' });
  assert.equal(await create.isDisabled(), true);

  await dialog.getByRole('button', { name: 'Copy prompt' }).click();
  const notice = await dialog.getByRole('status').textContent();
  assert.ok(
    ['Prompt copied to clipboard', "Couldn't copy — use Download instead"].includes(notice),
    `the copy reports how it went: ${notice}`,
  );
  if (notice === 'Prompt copied to clipboard') {
    const copied = await page.evaluate(() => navigator.clipboard.readText()).catch(() => null);
    if (copied !== null)
      assert.match(copied, /^You convert existing checklists into the "Vandrel" checklist format/);
  }

  const saved = join(work, 'prompt.txt');
  answer(saved);
  const before = asked().length;
  await dialog.getByRole('button', { name: 'Download prompt' }).click();
  await dialog
    .getByRole('status')
    .filter({ hasText: `Saved to ${saved}` })
    .waitFor();
  const question = asked()[before];
  assert.equal(question.title, 'Save conversion prompt');
  assert.equal(question.defaultPath, 'vandrel-checklist-prompt.txt');
  assert.deepEqual(question.filters, [{ name: 'Text', extensions: ['txt', 'md'] }]);
  assert.match(readFileSync(saved, 'utf8'), /Paste your checklist below this line, then send\.\n-{60}\n$/);

  const field = dialog.getByRole('textbox', { name: "The AI's answer" });
  await field.fill('Sorry, I cannot help with that.');
  await create.click();
  await dialog.getByRole('alert').waitFor();
  assert.equal(await dialog.getByRole('alert').textContent(), "Couldn't find any JSON in what you pasted.");
  assert.equal(await field.inputValue(), 'Sorry, I cannot help with that.');
  await app.screenshot(page, 'imports-ai-dialog-error');

  await field.fill(
    'Here is your checklist:\n```json\n' +
      JSON.stringify({
        name: 'Sound check',
        resources: [],
        sections: [
          {
            name: '',
            collapsed: false,
            tasks: [{ title: 'Ring out the mics', details: '', done: true, resources: [] }],
          },
        ],
      }) +
      '\n```\nLet me know!',
  );
  assert.equal(await dialog.getByRole('alert').count(), 0, 'an edit clears the error line');
  await create.click();
  await dialog.waitFor({ state: 'detached' });
  await page.locator('[data-vdl="title"]', { hasText: 'Sound check' }).waitFor();
  const checklist = (await active()).checklists.find((c) => c.name === 'Sound check');
  assert.equal(checklist.sections[0].tasks[0].title, 'Ring out the mics');
});
