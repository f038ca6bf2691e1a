// The first keystroke after opening an editor against the keys that follow it, in the
// real program, for a 10,000-line doc and for a step editor on a 20-step checklist.
// Each run starts the program on a fresh data folder, opens the editor and types a few
// keys; a key is timed from its keydown to the first frame drawn after the editor's text
// shows it. The ratio first key / median of the later keys is taken run by run.
//
//   VANDREL_BIN=build/bin/vandrel node tests/bench/first-key.mjs [runs=5] [--profile]
// --profile prints, for the last run, the functions that took the most time during the
// first key of each editor (a sampling profile of the page).
import { startApp } from '../e2e/harness.mjs';
import { printProfile, spread } from './large-store.mjs';

const RUNS = Number(process.argv[2] ?? 5);
const PROFILE = process.argv.includes('--profile');
const KEYS = 10;

async function timeKeys(page, content, profile) {
  await page.evaluate((selector) => {
    window.__keys = [];
    const target = document.querySelector(selector);
    window.addEventListener(
      'keydown',
      () => {
        const t0 = performance.now();
        const observer = new MutationObserver(() => {
          observer.disconnect();
          requestAnimationFrame(() => setTimeout(() => window.__keys.push(performance.now() - t0), 0));
        });
        observer.observe(target, { subtree: true, childList: true, characterData: true });
      },
      true,
    );
  }, content);
  let session;
  if (profile) {
    session = await page.context().newCDPSession(page);
    await session.send('Profiler.enable');
    await session.send('Profiler.setSamplingInterval', { interval: 200 });
    await session.send('Profiler.start');
  }
  for (let i = 0; i < KEYS; i++) {
    await page.keyboard.press('x');
    await page.waitForFunction((n) => window.__keys.length >= n, i + 1);
    if (i === 0 && session) {
      const { profile: p } = await session.send('Profiler.stop');
      printProfile(p);
      await session.detach();
    }
  }
  const keys = await page.evaluate(() => window.__keys);
  return { first: keys[0], rest: spread(keys.slice(1)).median };
}

async function run(profile) {
  const app = await startApp();
  try {
    const page = await app.page('main', 60000);
    await page.setViewportSize?.({ width: 1100, height: 820 }).catch(() => {});
    await page.locator('.vdl-sidebar').waitFor();

    // A 10,000-line doc.
    await page.evaluate(async () => {
      const ops = window.__vdlMain.ops;
      const lib = await ops.addDoc();
      const project = lib.projects.find((p) => p.id === lib.activeProjectId);
      const doc = project.docs.find((d) => d.id === lib.active.id);
      const lines = [];
      for (let i = 0; i < 10000; i++)
        lines.push(
          i % 50 === 0
            ? `## Part ${i / 50}`
            : `Line ${i}: set the chairs, check the **lights** and the [board](https://example.org).`,
        );
      await ops.updateDoc(project.id, { ...doc, name: 'Long', body: lines.join('\n') });
    });
    await page.getByRole('button', { name: 'Edit this page' }).click();
    const docEditor = '[data-vdl="editor"] .cm-content';
    await page.locator(docEditor).waitFor();
    await page.locator(docEditor).click();
    if (profile) console.log('first key in the long doc:');
    const doc = await timeKeys(page, docEditor, profile);
    await page.keyboard.press('Control+Enter');

    // A 20-step checklist, one step's editor.
    await page.evaluate(async () => {
      const ops = window.__vdlMain.ops;
      const lib = await ops.addChecklist();
      const project = lib.projects.find((p) => p.id === lib.activeProjectId);
      const c = project.checklists.find((x) => x.id === lib.active.id);
      await ops.updateChecklist(project.id, {
        ...c,
        name: 'Steps',
        sections: [
          {
            id: crypto.randomUUID(),
            name: 'Part 1',
            collapsed: false,
            tasks: Array.from({ length: 20 }, (_, i) => ({
              id: crypto.randomUUID(),
              title: `Step ${i + 1}`,
              details: `What to do for step ${i + 1}.`,
              resources: [],
            })),
          },
        ],
      });
    });
    const row = page.locator('[data-vdl="step"]', {
      has: page.getByRole('button', { name: 'Step 10', exact: true }),
    });
    await row.hover();
    await row.getByRole('button', { name: 'Edit step' }).click();
    const stepEditor = '.vdl-step-editor .cm-content';
    await page.locator(stepEditor).waitFor();
    if (profile) console.log('first key in the step editor:');
    const step = await timeKeys(page, stepEditor, profile);
    return { doc, step };
  } finally {
    await app.stop();
  }
}

const docRatios = [];
const stepRatios = [];
for (let i = 0; i < RUNS; i++) {
  const r = await run(PROFILE && i === RUNS - 1);
  docRatios.push(r.doc.first / r.doc.rest);
  stepRatios.push(r.step.first / r.step.rest);
  console.log(
    `run ${i + 1}: long doc first ${r.doc.first.toFixed(1)} ms, then ${r.doc.rest.toFixed(1)} ms; ` +
      `step editor first ${r.step.first.toFixed(1)} ms, then ${r.step.rest.toFixed(1)} ms`,
  );
}
for (const [label, xs] of [
  ['10,000-line doc', docRatios],
  ['step editor, 20 steps', stepRatios],
]) {
  const s = spread(xs);
  console.log(
    `first key / later keys, ${label}: median ${s.median.toFixed(2)}x (${s.low.toFixed(2)}-${s.high.toFixed(2)}, ${RUNS} runs)`,
  );
}
