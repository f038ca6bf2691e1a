// Pop-out windows in the real program, several windows driven through the debugging
// port: one window per item, ticks made as fast as the harness clicks in a pop-out while
// the main window and a second pop-out change the same project, a quit right after and
// a restart with everything there; a deleted doc's window and its recovery; a drawing
// with unsaved changes, in its own window or over a page, that asks before its window
// closes and keeps the page from going back; a change of project that closes the other
// project's windows; the host refusing a pop-out's other changes; and moving inside a
// pop-out, Alt+← back, and the item brought back to the main window.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { startApp } from './harness.mjs';

async function waitFor(fn, what, timeout = 15000) {
  const until = Date.now() + timeout;
  for (;;) {
    const value = await fn();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

const popoutLabels = async (app) =>
  (await app.call('main', 'windows.labels')).value.filter((l) => l.startsWith('popout-')).sort();

/** Opens the item in a pop-out from its sidebar row's context menu. */
async function openFromSidebar(main, kind, id) {
  await main
    .locator(`.vdl-list[data-kind="${kind}"] [data-id="${id}"] button`)
    .first()
    .click({ button: 'right' });
  await main.getByRole('menuitem', { name: 'Open in New Window' }).click();
}

async function boot(options) {
  const app = await startApp(options);
  const main = await app.page('main');
  await main.locator('.vdl-sidebar').waitFor();
  const lib = await main.evaluate(() => window.__vdlMain.library());
  const project = lib.projects.find((p) => p.id === lib.activeProjectId);
  return { app, main, lib, project };
}

/** A rectangle drawn into the open drawing editor, which leaves it with unsaved changes. */
const drawSomething = (page) =>
  page.evaluate(() =>
    window.__vdlDiagram.api.updateScene({
      elements: [
        {
          type: 'rectangle',
          id: 'r1',
          x: 10,
          y: 10,
          width: 80,
          height: 40,
          version: 1,
          versionNonce: 1,
          seed: 1,
        },
      ],
    }),
  );

// The done list of a checklist's latest run.
function ticked(project, checklistId) {
  const runs = project.runs.filter((r) => r.checklistId === checklistId);
  runs.sort((a, b) => (a.startedAt < b.startedAt ? -1 : 1));
  return [...(runs.at(-1)?.done ?? [])].sort();
}

test('fast ticks in a pop-out while other windows change the project, then a quit with three pop-outs: all kept', async () => {
  const dataHome = mkdtempSync(join(tmpdir(), 'vandrel-popouts-'));
  try {
    const { app, main, project } = await boot({ dataHome });
    const c1 = project.checklists[0];
    const d1 = project.docs[0];
    // A second checklist with steps of its own, which the main window ticks meanwhile.
    const c2 = await main.evaluate(
      async ([p, from]) => {
        const lib = await window.__vdlMain.ops.addChecklist();
        const made = lib.projects.find((x) => x.id === p).checklists.find((c) => c.id === lib.active.id);
        const sections = from.sections.map((s, i) => ({
          ...s,
          id: `s2-${i}`,
          tasks: s.tasks.map((t, j) => ({ ...t, id: `t2-${i}-${j}` })),
        }));
        await window.__vdlMain.ops.updateChecklist(p, { ...made, name: 'Load-out', sections });
        return { ...made, name: 'Load-out', sections };
      },
      [project.id, c1],
    );

    // The page's button opens the checklist; asking again focuses the same window.
    await main.evaluate((id) => window.__vdlMain.navigate({ kind: 'checklist', id }), c1.id);
    await main.getByRole('button', { name: 'Open in new window', exact: true }).click();
    const popLabel = `popout-checklist-${c1.id}`;
    const pop = await app.page(popLabel);
    await pop.locator('[data-vdl="step-check"]').first().waitFor();
    await openFromSidebar(main, 'checklist', c1.id);
    await main.getByRole('heading', { name: 'Open in another window' }).waitFor();
    assert.deepEqual(await popoutLabels(app), [popLabel]);
    assert.equal(await pop.title(), c1.name);
    await main.locator(`.vdl-list[data-kind="checklist"] [data-id="${c1.id}"] .vdl-elsewhere-mark`).waitFor();

    await openFromSidebar(main, 'doc', d1.id);
    const docPop = await app.page(`popout-doc-${d1.id}`);
    await docPop.locator('.vdl-item[data-kind="doc"]').waitFor();
    await openFromSidebar(main, 'checklist', c2.id);
    const c2Pop = await app.page(`popout-checklist-${c2.id}`);
    await c2Pop.locator('[data-vdl="step-check"]').first().waitFor();

    // 200 clicks in the pop-out, as fast as they go, while the main window ticks in the
    // other checklist and renames the project, and the doc's window adds a line.
    const boxes = pop.locator('[data-vdl="step-check"]');
    const count = await boxes.count();
    const c2Steps = c2.sections.flatMap((s) => s.tasks.map((t) => t.id));
    const clicking = (async () => {
      // Over all but the last box, so that the counts differ and some end ticked.
      for (let i = 0; i < 200; i++) await boxes.nth(i % (count - 1)).click({ noWaitAfter: true });
    })();
    const elsewhere = (async () => {
      for (const step of c2Steps)
        await main.evaluate(
          ([p, c, s]) => window.__vdlMain.ops.toggleTasks(p, c, [s], true),
          [project.id, c2.id, step],
        );
      await main.evaluate(
        ([p]) => window.__vdlMain.ops.renameProject(p, 'Harvest fair in two windows'),
        [project.id],
      );
      await docPop.evaluate(
        ([p, id]) => {
          const doc = window.__vdlPopout.library().projects[0].docs.find((d) => d.id === id);
          return window.__vdlPopout.ops.updateDoc(p, {
            ...doc,
            body: `${doc.body}\n\nA line from the doc's window.`,
          });
        },
        [project.id, d1.id],
      );
    })();
    await Promise.all([clicking, elsewhere]);
    await pop.evaluate(() => window.__vdlPopout.drained());

    // Every window shows the same state once the answers are in.
    const shownInPopout = async () =>
      (
        await pop.evaluate(() =>
          [...document.querySelectorAll('[data-vdl="step"]')]
            .filter((row) => row.querySelector('[data-vdl="step-check"]')?.checked)
            .map((row) => row.getAttribute('data-id')),
        )
      ).sort();
    const expected = await shownInPopout();
    await waitFor(async () => {
      const inMain = ticked((await main.evaluate(() => window.__vdlMain.library())).projects[0], c1.id);
      const inDocPop = ticked(await docPop.evaluate(() => window.__vdlPopout.library().projects[0]), c1.id);
      return (
        JSON.stringify(inMain) === JSON.stringify(expected) &&
        JSON.stringify(inDocPop) === JSON.stringify(expected)
      );
    }, 'every window to show the same ticks');
    assert.equal(
      await pop.evaluate(() => window.__vdlPopout.library().projects[0].name),
      'Harvest fair in two windows',
    );
    await app.screenshot(pop, 'popouts-ticks');

    // One more edit in each of the three pop-outs, sent just before the quit.
    await c2Pop.evaluate(
      ([p, c]) => {
        const checklist = window.__vdlPopout.library().projects[0].checklists.find((x) => x.id === c);
        void window.__vdlPopout.ops.updateChecklist(p, {
          ...checklist,
          description: 'Said just before quitting',
        });
      },
      [project.id, c2.id],
    );
    app.child.kill('SIGTERM');
    const { code } = await app.exited;
    assert.equal(code, 0, app.stderr());
    await app.stop({ keepData: true });

    const again = await boot({ dataHome });
    try {
      const p = again.lib.projects.find((x) => x.id === project.id);
      assert.equal(p.name, 'Harvest fair in two windows');
      assert.deepEqual(ticked(p, c1.id), expected);
      assert.deepEqual(ticked(p, c2.id), [...c2Steps].sort());
      assert.match(p.docs.find((d) => d.id === d1.id).body, /A line from the doc's window\.$/);
      assert.equal(p.checklists.find((c) => c.id === c2.id).description, 'Said just before quitting');
      // No window is left over from the earlier run.
      assert.deepEqual(await popoutLabels(again.app), []);
    } finally {
      await again.app.stop();
    }
  } finally {
    rmSync(dataHome, { recursive: true, force: true });
  }
});

test('deleted and restored, refused changes, an unsaved drawing, and a change of project', async () => {
  const script = join(mkdtempSync(join(tmpdir(), 'vandrel-popout-dialogs-')), 'answers');
  writeFileSync(script, '');
  const { app, main, project } = await boot({ env: { VANDREL_DIALOG_SCRIPT: script } });
  try {
    const d1 = project.docs[0];
    await openFromSidebar(main, 'doc', d1.id);
    const label = `popout-doc-${d1.id}`;
    const pop = await app.page(label);
    await pop.locator('.vdl-item[data-kind="doc"]').waitFor();

    // The host refuses what the pop-out's page never does, and another project.
    for (const operation of [
      { op: 'renameProject', projectId: project.id, name: 'Taken over' },
      { op: 'remove', kind: 'doc', id: d1.id },
      { op: 'updateDoc', projectId: 'another', doc: d1 },
    ]) {
      const r = await app.call(label, 'library.apply', operation);
      assert.equal(r.ok, false, operation.op);
      assert.equal(r.value.code, 'permission');
    }
    assert.equal((await app.call(label, 'library.load')).value.code, 'permission');

    // Deleted in the main window: the pop-out says so; restored: the doc is back there.
    await main.evaluate((id) => window.__vdlMain.ops.remove('doc', id), d1.id);
    await pop.getByRole('heading', { name: 'This item was deleted' }).waitFor();
    await pop.getByRole('button', { name: 'Close window' }).waitFor();
    assert.equal(await pop.title(), 'Vandrel');
    await app.screenshot(pop, 'popouts-deleted');
    await main.evaluate((id) => {
      const p = window.__vdlMain
        .library()
        .projects.find((x) => x.id === window.__vdlMain.library().activeProjectId);
      return window.__vdlMain.ops.restore(p.archive.find((e) => e.item.id === id));
    }, d1.id);
    await pop.locator('.vdl-item[data-kind="doc"]').waitFor();
    assert.equal(await pop.title(), d1.name);

    // The dialog script's log, counted by the close question.
    const asked = () =>
      existsSync(`${script}.log`)
        ? readFileSync(`${script}.log`, 'utf8').split('Close without saving?').length - 1
        : 0;

    // A new drawing opened over the doc's page to be placed, with unsaved changes: the page
    // may not go back to the main window, and closing the window asks.
    await pop.getByRole('button', { name: 'Edit this page' }).click();
    await pop.getByTitle('Draw a diagram, or place one you already have').click();
    if (project.diagrams.length > 0) await pop.getByRole('button', { name: 'New diagram…' }).click();
    await waitFor(() => pop.evaluate(() => !!window.__vdlDiagram), 'the drawing over the page', 30000);
    const popInButton = pop.locator('button[aria-label="Back to the main window"]');
    assert.equal(await popInButton.isDisabled(), false);
    await drawSomething(pop);
    await waitFor(
      async () =>
        (await popInButton.getAttribute('title')) === 'Save first, then take it back to the main window',
      'the pop-in to wait for the drawing',
    );
    assert.equal(await popInButton.isDisabled(), true);
    writeFileSync(script, '"Keep editing"\n');
    await app.call('main', 'windows.close', { label });
    await waitFor(() => asked() === 1, 'the question about the drawing over the page');
    assert.ok((await popoutLabels(app)).includes(label), 'Keep editing keeps the window');
    assert.ok(await pop.evaluate(() => !!window.__vdlDiagram), 'and the drawing over its page');

    // A drawing with unsaved changes in its own window asks before the window closes.
    const diagramId = await main.evaluate(async (p) => {
      const id = 'popout-drawing-1';
      await window.__vdlMain.ops.setDiagramListed(p, id, true, 'Stage plan');
      return id;
    }, project.id);
    await openFromSidebar(main, 'diagram', diagramId);
    const drawLabel = `popout-diagram-${diagramId}`;
    const drawing = await app.page(drawLabel);
    await waitFor(() => drawing.evaluate(() => !!window.__vdlDiagram), 'the drawing editor', 30000);
    await drawSomething(drawing);
    await drawing.getByRole('button', { name: 'Save' }).waitFor();
    writeFileSync(script, '"Keep editing"\n"Close"\n');
    await app.call('main', 'windows.close', { label: drawLabel });
    await waitFor(() => asked() === 2, 'the question');
    assert.ok((await popoutLabels(app)).includes(drawLabel), 'Keep editing keeps the window');
    await app.call('main', 'windows.close', { label: drawLabel });
    await waitFor(async () => !(await popoutLabels(app)).includes(drawLabel), 'the window to close');

    // Switching project closes the other project's windows, asking about the doc window's
    // unsaved drawing first.
    assert.deepEqual(await popoutLabels(app), [label]);
    writeFileSync(script, '"Close"\n');
    await main.evaluate(() => window.__vdlMain.ops.addProject());
    await waitFor(async () => (await popoutLabels(app)).length === 0, "the other project's windows to close");
    assert.equal(asked(), 4);
    assert.deepEqual(await main.evaluate(() => window.__vdlMain.popouts()), []);
  } finally {
    await app.stop();
  }
});

test('moving inside a pop-out, Alt+← back, and the item brought back to the main window', async () => {
  const { app, main, project } = await boot();
  try {
    const d1 = project.docs[0];
    const c1 = project.checklists[0];
    await main.evaluate(
      ([p, d, c]) =>
        window.__vdlMain.ops.updateDoc(p, { ...d, body: `${d.body}\n\nSee [the list](vdl:checklist/${c}).` }),
      [project.id, d1, c1.id],
    );
    await openFromSidebar(main, 'doc', d1.id);
    const label = `popout-doc-${d1.id}`;
    const pop = await app.page(label);

    // The link moves the window to the checklist, with the doc on its trail.
    await pop.getByRole('link', { name: 'the list' }).click();
    await pop.locator(`.vdl-item[data-kind="checklist"][data-id="${c1.id}"]`).waitFor();
    assert.deepEqual(await pop.evaluate(() => window.__vdlPopout.trail()), [{ kind: 'doc', id: d1.id }]);
    await pop.locator('.vdl-back').waitFor();
    assert.equal(await pop.title(), c1.name);
    assert.deepEqual(await popoutLabels(app), [label]);

    // Alt+← goes back to the doc, and the step back leaves the trail empty.
    await pop.keyboard.press('Alt+ArrowLeft');
    await pop.locator(`.vdl-item[data-kind="doc"][data-id="${d1.id}"]`).waitFor();
    assert.deepEqual(await pop.evaluate(() => window.__vdlPopout.trail()), []);
    assert.equal(await pop.locator('.vdl-back').count(), 0);

    // Back to the main window from the pop-out: the window goes and the main window shows the doc.
    await main.evaluate((id) => window.__vdlMain.navigate({ kind: 'checklist', id }), c1.id);
    await main.locator(`.vdl-item[data-kind="checklist"][data-id="${c1.id}"]`).waitFor();
    // Clicked from inside the page: the window may be gone before a harness click returns.
    const popIn = pop.getByRole('button', { name: 'Back to the main window' });
    assert.equal(await popIn.isEnabled(), true);
    await popIn.evaluate((button) => void setTimeout(() => button.click(), 0));
    await waitFor(async () => (await popoutLabels(app)).length === 0, 'the pop-out to close');
    await main.locator(`.vdl-item[data-kind="doc"][data-id="${d1.id}"]`).waitFor();
    assert.deepEqual(await main.evaluate(() => window.__vdlMain.popouts()), []);
    assert.equal(
      await main.locator(`.vdl-list[data-kind="doc"] [data-id="${d1.id}"] .vdl-elsewhere-mark`).count(),
      0,
    );
  } finally {
    await app.stop();
  }
});
