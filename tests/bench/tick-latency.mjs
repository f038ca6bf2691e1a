// Click on a step's box to the tick drawn, in the real program: the operation goes to
// the host, which answers once the change is on disk, and the page draws the answer.
// The same 20-step checklist is ticked in the sample library and in a large one (its
// active project a hundred checklists), each from a fresh data folder, in interleaved
// pairs; the ratio large/sample is the figure. A second ratio leaves out each click's
// wait between the change being in the page and the display's next frame: that wait only
// says where in the display's cycle the answer landed, and can move a run's median by a
// frame either way. A bare round trip over the bridge ("app.info") in each run is printed
// for reference.
//
//   VANDREL_BIN=build/bin/vandrel node tests/bench/tick-latency.mjs [clicks=40] [pairs=5] [--profile] [--doc[=bytes]]
// --profile prints where the page spent the clicks of the last large run (a sampling profile).
// --trace prints, for the last pair, the time per click in Chromium's own work (style, layout,
// paint, script…) from a DevTools timeline trace of the counted clicks, sample beside large.
// --doc compares instead the sample library with and without a very large doc (5 MB of
// level-2 sections with tables unless bytes are given) in the ticked checklist's project;
// the doc is added before the checklist and never shown, so the ratio is what its mere
// presence costs a tick.
import { rmSync } from 'node:fs';
import { dirname } from 'node:path';
import { bigDoc } from '../e2e/bigfiles.mjs';
import { startApp } from '../e2e/harness.mjs';
import { freshHome, largeStore, printProfile, spread, writeStore } from './large-store.mjs';

const args = process.argv.slice(2).filter((a) => !a.startsWith('--'));
const CLICKS = Number(args[0] ?? 40);
const PAIRS = Number(args[1] ?? 5);
const PROFILE = process.argv.includes('--profile');
const TRACE = process.argv.includes('--trace');
const DOC_ARG = process.argv.find((a) => a === '--doc' || a.startsWith('--doc='));
const DOC_BYTES = DOC_ARG ? Number(DOC_ARG.split('=')[1] ?? 5_000_000) : 0;
const STEPS = 20;

async function tickRun(storeFile, profile = false, docBytes = 0, trace = false) {
  const dataHome = freshHome(storeFile);
  const app = await startApp({ dataHome });
  try {
    return await ticksIn(app, profile, docBytes, trace);
  } finally {
    await app.stop();
    rmSync(dataHome, { recursive: true, force: true });
  }
}

// The timeline events that say where a frame's time went, summed by name over the trace
// (only the renderer's main thread; nested events are counted inside their parents too).
const TIMELINE = [
  'FunctionCall',
  'EventDispatch',
  'UpdateLayoutTree',
  'Layout',
  'PrePaint',
  'Paint',
  'UpdateLayer',
  'Layerize',
  'CompositeLayers',
  'HitTest',
  'ParseHTML',
  'MinorGC',
  'MajorGC',
];

async function startTrace(page) {
  const session = await page.context().newCDPSession(page);
  const events = [];
  session.on('Tracing.dataCollected', (e) => events.push(...e.value));
  const complete = new Promise((resolve) => session.on('Tracing.tracingComplete', resolve));
  await session.send('Tracing.start', {
    categories: 'devtools.timeline,disabled-by-default-devtools.timeline,blink,v8',
    transferMode: 'ReportEvents',
  });
  return async (clicks) => {
    await session.send('Tracing.end');
    await complete;
    await session.detach();
    // The main thread: the one that ran the most layout-tree updates.
    const threads = new Map();
    for (const e of events)
      if (e.name === 'UpdateLayoutTree')
        threads.set(`${e.pid}:${e.tid}`, (threads.get(`${e.pid}:${e.tid}`) ?? 0) + 1);
    const main = [...threads].sort((a, b) => b[1] - a[1])[0]?.[0];
    const sums = new Map();
    const open = new Map();
    for (const e of events) {
      if (`${e.pid}:${e.tid}` !== main || !TIMELINE.includes(e.name)) continue;
      if (e.ph === 'X') sums.set(e.name, (sums.get(e.name) ?? 0) + (e.dur ?? 0));
      else if (e.ph === 'B') open.set(e.name, e.ts);
      else if (e.ph === 'E' && open.has(e.name)) {
        sums.set(e.name, (sums.get(e.name) ?? 0) + e.ts - open.get(e.name));
        open.delete(e.name);
      }
    }
    return Object.fromEntries(TIMELINE.map((n) => [n, (sums.get(n) ?? 0) / 1000 / clicks]));
  };
}

async function ticksIn(app, profile, docBytes, trace) {
  const page = await app.page('main', 120000);
  await page.locator('.vdl-sidebar').waitFor({ timeout: 120000 });
  await page.setViewportSize?.({ width: 1100, height: 820 }).catch(() => {});
  if (docBytes)
    await page.evaluate(async (text) => {
      const ops = window.__vdlMain.ops;
      const lib = await ops.addDoc();
      const project = lib.projects.find((p) => p.id === lib.activeProjectId);
      const doc = project.docs.find((d) => d.id === lib.active.id);
      await ops.updateDoc(project.id, { ...doc, body: text });
    }, bigDoc(docBytes));
  await page.evaluate(async (n) => {
    const ops = window.__vdlMain.ops;
    const lib = await ops.addChecklist();
    const project = lib.projects.find((p) => p.id === lib.activeProjectId);
    const c = project.checklists.find((x) => x.id === lib.active.id);
    await ops.updateChecklist(project.id, {
      ...c,
      name: 'Ticks',
      sections: [
        {
          id: crypto.randomUUID(),
          name: 'Part 1',
          collapsed: false,
          tasks: Array.from({ length: n }, (_, i) => ({
            id: crypto.randomUUID(),
            title: `Step ${i + 1}`,
            details: '',
            resources: [],
          })),
        },
      ],
    });
  }, STEPS);
  const boxes = page.locator('[data-vdl="step-check"]');
  await boxes.nth(STEPS - 1).waitFor({ state: 'attached' });

  // The time from the click to the first frame drawn after the box shows the new state.
  await page.evaluate(() => {
    window.__lat = [];
    window.__work = [];
    window.addEventListener(
      'click',
      (e) => {
        const box = e.target.closest?.('[data-vdl="step-check"]');
        if (!box) return;
        const t0 = performance.now();
        const row = box.closest('[data-vdl="step"]');
        const face = () => row.querySelector('.vdl-step-face')?.innerHTML;
        // The box is controlled: its face changes (number and tick) once the host's
        // answer is drawn. (The box's own state flips at the click already.)
        const was = face();
        // Besides the whole time, the time without the wait for the display's next frame
        // (change seen to frame begun), which only depends on where in the display's
        // cycle the answer lands and makes a run's median jump by up to a frame.
        const done = () => {
          const seen = performance.now();
          requestAnimationFrame(() => {
            const frame = performance.now();
            setTimeout(() => {
              const end = performance.now();
              window.__work.push(end - t0 - (frame - seen));
              window.__lat.push(end - t0);
            }, 0);
          });
        };
        const observer = new MutationObserver(() => {
          if (face() !== was) {
            observer.disconnect();
            done();
          }
        });
        observer.observe(row, { subtree: true, childList: true, attributes: true, characterData: true });
      },
      true,
    );
  });
  let session;
  let endTrace;
  for (let i = 0; i < CLICKS; i++) {
    if (trace && i === 5) endTrace = await startTrace(page);
    if (profile && i === 5) {
      session = await page.context().newCDPSession(page);
      await session.send('Profiler.enable');
      await session.send('Profiler.setSamplingInterval', { interval: 200 });
      await session.send('Profiler.start');
    }
    await boxes.nth(i % STEPS).click();
    await page.waitForFunction((n) => window.__lat.length >= n, i + 1);
  }
  if (session) {
    printProfile((await session.send('Profiler.stop')).profile);
    await session.detach();
  }
  const timeline = endTrace ? await endTrace(CLICKS - 5) : null;
  // The first few clicks warm the page up; they are not counted.
  const ticks = (await page.evaluate(() => window.__lat)).slice(5);
  const work = (await page.evaluate(() => window.__work)).slice(5);

  const trips = await page.evaluate(async (n) => {
    const b = await window.__vandrel.bridge;
    const out = [];
    for (let i = 0; i < n; i++) {
      const id = 7e8 + i;
      const t0 = performance.now();
      await new Promise((resolve) => {
        const handler = (rid) => {
          if (rid !== id) return;
          b.reply.disconnect(handler);
          resolve();
        };
        b.reply.connect(handler);
        b.call(id, 'app.info', 'null');
      });
      out.push(performance.now() - t0);
    }
    return out;
  }, CLICKS);

  return { tick: spread(ticks).median, work: spread(work).median, trip: spread(trips).median, timeline };
}

function printRatio(what, ratios) {
  const r = spread(ratios);
  console.log(
    `${what}: median ${r.median.toFixed(2)}x ` +
      `(${r.low.toFixed(2)}-${r.high.toFixed(2)}, ${PAIRS} pairs of ${CLICKS - 5} clicks)`,
  );
}

async function docPairs() {
  const ratios = [];
  const workRatios = [];
  const mb = (DOC_BYTES / 1e6).toFixed(1);
  for (let pair = 0; pair < PAIRS; pair++) {
    const without = await tickRun(null);
    const withDoc = await tickRun(null, PROFILE && pair === PAIRS - 1, DOC_BYTES);
    ratios.push(withDoc.tick / without.tick);
    workRatios.push(withDoc.work / without.work);
    console.log(
      `pair ${pair + 1}: without the doc ${without.tick.toFixed(1)} ms, with a ${mb} MB doc ${withDoc.tick.toFixed(1)} ms; ` +
        `without the frame wait ${without.work.toFixed(1)} / ${withDoc.work.toFixed(1)} ms ` +
        `(bridge round trip ${without.trip.toFixed(2)} / ${withDoc.trip.toFixed(2)} ms)`,
    );
  }
  printRatio(`click to tick drawn, with a ${mb} MB doc / without`, ratios);
  printRatio('the same without the wait for the next frame', workRatios);
}

async function largePairs() {
  const storeFile = writeStore(largeStore());
  try {
    const ratios = [];
    const workRatios = [];
    for (let pair = 0; pair < PAIRS; pair++) {
      const last = pair === PAIRS - 1;
      const sample = await tickRun(null, false, 0, TRACE && last);
      const large = await tickRun(storeFile, PROFILE && last, 0, TRACE && last);
      if (sample.timeline && large.timeline) {
        console.log('  ms per click in      sample   10,000 checklists');
        for (const n of TIMELINE)
          console.log(
            `  ${n.padEnd(17)} ${sample.timeline[n].toFixed(2).padStart(7)} ${large.timeline[n].toFixed(2).padStart(9)}`,
          );
      }
      ratios.push(large.tick / sample.tick);
      workRatios.push(large.work / sample.work);
      console.log(
        `pair ${pair + 1}: sample ${sample.tick.toFixed(1)} ms, 10,000 checklists ${large.tick.toFixed(1)} ms; ` +
          `without the frame wait ${sample.work.toFixed(1)} / ${large.work.toFixed(1)} ms ` +
          `(bridge round trip ${sample.trip.toFixed(2)} / ${large.trip.toFixed(2)} ms)`,
      );
    }
    printRatio('click to tick drawn, 10,000 checklists / sample', ratios);
    printRatio('the same without the wait for the next frame', workRatios);
  } finally {
    rmSync(dirname(storeFile), { recursive: true, force: true });
  }
}

await (DOC_BYTES ? docPairs() : largePairs());
