// Click on a step's box to the tick drawn, in the real program: the operation goes to
// the host, which answers once the change is on disk, and the page draws the answer.
// The reference in the same run is a bare round trip over the bridge ("app.info").
//
//   VANDREL_BIN=build/bin/vandrel node tests/bench/tick-latency.mjs [clicks]
import { startApp } from '../e2e/harness.mjs';

const CLICKS = Number(process.argv[2] ?? 60);
const STEPS = 20;

const app = await startApp();
try {
  const page = await app.page('main');
  await page.locator('.vdl-sidebar').waitFor();
  await page.setViewportSize?.({ width: 1100, height: 820 }).catch(() => {});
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
        const done = () =>
          requestAnimationFrame(() => setTimeout(() => window.__lat.push(performance.now() - t0), 0));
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
  for (let i = 0; i < CLICKS; i++) {
    await boxes.nth(i % STEPS).click();
    await page.waitForFunction((n) => window.__lat.length >= n, i + 1);
  }
  const ticks = await page.evaluate(() => window.__lat);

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

  const stats = (xs) => {
    const s = [...xs].sort((a, b) => a - b);
    return {
      median: s[Math.floor(s.length / 2)],
      p95: s[Math.min(s.length - 1, Math.floor(0.95 * s.length))],
    };
  };
  const t = stats(ticks);
  const r = stats(trips);
  console.log(
    `click to tick drawn: median ${t.median.toFixed(1)} ms, p95 ${t.p95.toFixed(1)} ms (${ticks.length} clicks)`,
  );
  console.log(`bridge round trip (reference): median ${r.median.toFixed(2)} ms, p95 ${r.p95.toFixed(2)} ms`);
} finally {
  await app.stop();
}
