// The first keystroke after opening an editor against the keys that follow it, in the
// real program, for a 10,000-line doc and for a step editor on a 20-step checklist; and
// a key in the 10,000-line doc against a key in a 20-line doc.
// Each run starts the program on a fresh data folder, opens the editor and types a few
// keys; a key is timed from its keydown to the first frame drawn after the editor's text
// shows it, and (in the docs) to the moment the page's copy of the library holds it (the
// host has taken the change and answered). The ratio first key / median of the later
// keys is taken run by run, and so is long doc / short doc; the two docs are typed in
// turn, the short one first in every other run.
//
//   VANDREL_BIN=build/bin/vandrel node tests/bench/first-key.mjs [runs=5] [--profile]
// --profile prints, for the last run, the functions that took the most time during the
// first key of each editor and during the later keys of the long doc (a sampling
// profile of the page).
import { startApp } from '../e2e/harness.mjs';
import { printProfile, spread } from './large-store.mjs';

const RUNS = Number(process.argv[2] ?? 5);
const PROFILE = process.argv.includes('--profile');
const KEYS = 10;

// Starts the page's sampling profiler; the returned function stops it and prints.
async function profiler(page) {
  const session = await page.context().newCDPSession(page);
  await session.send('Profiler.enable');
  await session.send('Profiler.setSamplingInterval', { interval: 200 });
  await session.send('Profiler.start');
  return async () => {
    const { profile: p } = await session.send('Profiler.stop');
    printProfile(p);
    await session.detach();
  };
}

// `docId`: also time each key until the library mirror's copy of that doc holds it.
async function timeKeys(page, content, profile, docId = null) {
  await page.evaluate(
    ({ selector, docId }) => {
      window.__keys = [];
      window.__held = [];
      const target = document.querySelector(selector);
      const body = () => {
        const lib = window.__vdlMain.library();
        for (const p of lib.projects) for (const d of p.docs) if (d.id === docId) return d.body;
        return '';
      };
      window.addEventListener(
        'keydown',
        () => {
          const t0 = performance.now();
          const observer = new MutationObserver(() => {
            observer.disconnect();
            requestAnimationFrame(() => setTimeout(() => window.__keys.push(performance.now() - t0), 0));
          });
          observer.observe(target, { subtree: true, childList: true, characterData: true });
          if (!docId) return;
          const length = body().length;
          const held = () => {
            if (body().length > length) window.__held.push(performance.now() - t0);
            else setTimeout(held, 0);
          };
          setTimeout(held, 0);
        },
        true,
      );
    },
    { selector: content, docId },
  );
  let stop = profile ? await profiler(page) : null;
  for (let i = 0; i < KEYS; i++) {
    await page.keyboard.press('x');
    await page.waitForFunction((n) => window.__keys.length >= n, i + 1);
    if (docId) await page.waitForFunction((n) => window.__held.length >= n, i + 1);
    if (i === 0 && stop) {
      await stop();
      stop = null;
      if (profile === 'all') {
        console.log('  later keys:');
        stop = await profiler(page);
      }
    }
  }
  if (stop) await stop();
  const { keys, held } = await page.evaluate(() => ({ keys: window.__keys, held: window.__held }));
  return {
    first: keys[0],
    rest: spread(keys.slice(1)).median,
    held: held.length ? spread(held.slice(1)).median : NaN,
  };
}

// Adds a doc of `lines` lines and opens it in the editor; answers its id.
async function openDoc(page, name, lines) {
  const id = await page.evaluate(
    async ({ name, count }) => {
      const ops = window.__vdlMain.ops;
      const lib = await ops.addDoc();
      const project = lib.projects.find((p) => p.id === lib.activeProjectId);
      const doc = project.docs.find((d) => d.id === lib.active.id);
      const lines = [];
      for (let i = 0; i < count; i++)
        lines.push(
          i % 50 === 0
            ? `## Part ${i / 50}`
            : `Line ${i}: set the chairs, check the **lights** and the [board](https://example.org).`,
        );
      await ops.updateDoc(project.id, { ...doc, name, body: lines.join('\n') });
      return doc.id;
    },
    { name, count: lines },
  );
  await page.getByRole('button', { name: 'Edit this page' }).click();
  const editor = '[data-vdl="editor"] .cm-content';
  await page.locator(editor).waitFor();
  await page.locator(editor).click();
  return id;
}

async function typeInDoc(page, name, lines, profile) {
  const id = await openDoc(page, name, lines);
  if (profile) console.log(`first key in the ${name} doc:`);
  const r = await timeKeys(page, '[data-vdl="editor"] .cm-content', profile, id);
  await page.keyboard.press('Control+Enter');
  return r;
}

async function run(profile, shortFirst) {
  const app = await startApp();
  try {
    const page = await app.page('main', 60000);
    await page.setViewportSize?.({ width: 1100, height: 820 }).catch(() => {});
    await page.locator('.vdl-sidebar').waitFor();

    // A 10,000-line doc and a 20-line one, in turn.
    let doc, short;
    if (shortFirst) {
      short = await typeInDoc(page, 'short', 20, false);
      doc = await typeInDoc(page, 'long', 10000, profile && 'all');
    } else {
      doc = await typeInDoc(page, 'long', 10000, profile && 'all');
      short = await typeInDoc(page, 'short', 20, false);
    }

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
    return { doc, short, step };
  } finally {
    await app.stop();
  }
}

const docRatios = [];
const stepRatios = [];
const longShort = [];
const longShortHeld = [];
for (let i = 0; i < RUNS; i++) {
  const r = await run(PROFILE && i === RUNS - 1, i % 2 === 1);
  docRatios.push(r.doc.first / r.doc.rest);
  stepRatios.push(r.step.first / r.step.rest);
  longShort.push(r.doc.rest / r.short.rest);
  longShortHeld.push(r.doc.held / r.short.held);
  console.log(
    `run ${i + 1}: long doc first ${r.doc.first.toFixed(1)} ms, then ${r.doc.rest.toFixed(1)} ms ` +
      `(held by the library after ${r.doc.held.toFixed(1)} ms); ` +
      `short doc ${r.short.rest.toFixed(1)} ms (held after ${r.short.held.toFixed(1)} ms); ` +
      `step editor first ${r.step.first.toFixed(1)} ms, then ${r.step.rest.toFixed(1)} ms`,
  );
}
for (const [label, xs] of [
  ['first key / later keys, 10,000-line doc', docRatios],
  ['first key / later keys, step editor, 20 steps', stepRatios],
  ['a key to its frame, 10,000-line doc / 20-line doc', longShort],
  ['a key until the library holds it, 10,000-line doc / 20-line doc', longShortHeld],
]) {
  const s = spread(xs);
  console.log(
    `${label}: median ${s.median.toFixed(2)}x (${s.low.toFixed(2)}-${s.high.toFixed(2)}, ${RUNS} runs)`,
  );
}
