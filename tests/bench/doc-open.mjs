// Opening a very large doc in the real program, against a small one in the same run:
// the longest main-thread task of the page from the navigation until the doc is wholly
// drawn (PerformanceObserver "longtask"), and ticks in the project before and after:
//   VANDREL_BIN=build/bin/vandrel node tests/bench/doc-open.mjs [big-bytes=5000000] [small-bytes=50000]
// Goals: the big doc's longest task ≤ 3 × the small doc's; ticks after as fast as before.
import { bigDoc } from '../e2e/bigfiles.mjs';
import { startApp } from '../e2e/harness.mjs';

const [big = 5_000_000, small = 50_000] = process.argv.slice(2, 4).map(Number);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function measure(bytes) {
  const app = await startApp();
  try {
    const page = await app.page('main');
    await page.locator('[data-vdl="meta"]').waitFor();
    await page.setViewportSize?.({ width: 1100, height: 780 }).catch(() => {});
    const ids = await page.evaluate(async (text) => {
      const ops = window.__vdlMain.ops;
      let lib = await ops.addDoc();
      let project = lib.projects.find((p) => p.id === lib.activeProjectId);
      const doc = project.docs.find((d) => d.id === lib.active.id);
      await ops.updateDoc(project.id, { ...doc, body: text });
      lib = await ops.addChecklist();
      project = lib.projects.find((p) => p.id === lib.activeProjectId);
      const c = project.checklists.find((x) => x.id === lib.active.id);
      const steps = Array.from({ length: 40 }, (_, i) => ({
        id: crypto.randomUUID(),
        title: `Step ${i}`,
        details: '',
        resources: [],
      }));
      await ops.updateChecklist(project.id, {
        ...c,
        sections: [{ id: crypto.randomUUID(), name: 'Ticks', collapsed: false, tasks: steps }],
      });
      return { project: project.id, checklist: c.id, doc: doc.id, steps: steps.map((s) => s.id) };
    }, bigDoc(bytes));
    await page.locator('[data-vdl="step-check"]').first().waitFor();
    let n = 0;
    const ticks = async (count) => {
      const out = [];
      for (let i = 0; i < count; i++, n++)
        out.push(
          await page.evaluate(
            async ([p, c, s, done]) => {
              const t0 = performance.now();
              await window.__vdlMain.ops.toggleTasks(p, c, [s], done);
              await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
              return performance.now() - t0;
            },
            [ids.project, ids.checklist, ids.steps[n % 40], n % 80 < 40],
          ),
        );
      return out;
    };
    const before = await ticks(20);
    await page.evaluate((id) => {
      window.__long = [];
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.__long.push(e.duration);
      }).observe({ entryTypes: ['longtask'] });
      window.__t0 = performance.now();
      window.__vdlMain.navigate({ kind: 'doc', id });
    }, ids.doc);
    await page.locator('[data-vdl="doc-card"] .prose').waitFor({ timeout: 120000 });
    await page.locator('[data-vdl="doc-card"] .prose:not([data-pending])').waitFor({ timeout: 300000 });
    const { long, openMs } = await page.evaluate(() => ({
      long: window.__long,
      openMs: performance.now() - window.__t0,
    }));
    await page.evaluate((c) => window.__vdlMain.navigate({ kind: 'checklist', id: c }), ids.checklist);
    await page.locator('[data-vdl="step-check"]').first().waitFor();
    const after = await ticks(20);
    return {
      bytes,
      longest: Math.max(0, ...long),
      tasks: long.length,
      openMs,
      before: median(before),
      after: median(after),
    };
  } finally {
    await app.stop();
  }
}

const s = await measure(small);
const b = await measure(big);
for (const m of [s, b])
  console.log(
    `${String(m.bytes).padStart(9)} bytes: longest task ${m.longest.toFixed(0)} ms (${m.tasks} long tasks), ` +
      `wholly drawn after ${m.openMs.toFixed(0)} ms; ticks ${m.before.toFixed(1)} ms before, ${m.after.toFixed(1)} ms after (medians)`,
  );
console.log(`longest task, big ÷ small: ${(b.longest / Math.max(1, s.longest)).toFixed(2)} (goal ≤ 3)`);
console.log(`ticks after ÷ before the big doc: ${(b.after / b.before).toFixed(2)} (goal ≈ 1)`);
