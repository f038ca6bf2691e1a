// Typing in a long checklist, measured in the real program: keystroke-to-paint time
// and bytes over the bridge per keystroke, in a step explanation and in the add field
// (the add field never touches the library, so it is the reference in the same run).
//
//   VANDREL_BIN=$PWD/build/bin/vandrel node tests/e2e/bench/checklist-typing.mjs [steps] [keys]
import { startApp } from '../harness.mjs';

const STEPS = Number(process.argv[2] ?? 200);
const KEYS = Number(process.argv[3] ?? 60);
// Optional style sheet put into the page first, to try what a rule costs.
const EXTRA_CSS = process.env.BENCH_CSS ?? '';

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
    const steps = (from, to) =>
      Array.from({ length: to - from }, (_, i) => ({
        id: crypto.randomUUID(),
        title: `Step ${from + i + 1}: check the thing`,
        details: `Some **explanation** for step ${from + i + 1}, with [a link](https://example.org/${i}).`,
        resources: [],
      }));
    await ops.updateChecklist(project.id, {
      ...c,
      name: 'Long',
      sections: [0, 1, 2, 3].map((k) => ({
        id: crypto.randomUUID(),
        name: `Part ${k + 1}`,
        collapsed: false,
        tasks: steps((k * n) / 4, ((k + 1) * n) / 4),
      })),
    });
  }, STEPS);
  await page
    .locator('[data-vdl="step"]')
    .nth(STEPS - 1)
    .waitFor();

  // Count what crosses the bridge, both ways.
  await page.evaluate(async () => {
    const b = await window.__vandrel.bridge;
    const bytes = { sent: 0, received: 0, calls: 0 };
    window.__bytes = bytes;
    const call = b.call;
    b.call = function (id, op, args) {
      bytes.sent += args.length;
      bytes.calls++;
      return call.call(this, id, op, args);
    };
    b.reply.connect((id, ok, payload) => {
      bytes.received += payload ? payload.length : 0;
    });
  });

  async function measure(what, field) {
    await field.click();
    await page.evaluate(() => {
      window.__lat = [];
      window.__onKey = () => {
        const t0 = performance.now();
        requestAnimationFrame(() => setTimeout(() => window.__lat.push(performance.now() - t0), 0));
      };
      window.addEventListener('keydown', window.__onKey, true);
      Object.assign(window.__bytes, { sent: 0, received: 0, calls: 0 });
    });
    for (let i = 0; i < KEYS; i++) await page.keyboard.type('abcdefghij'[i % 10]);
    await page.waitForTimeout(800);
    const r = await page.evaluate(() => {
      window.removeEventListener('keydown', window.__onKey, true);
      const l = [...window.__lat].sort((a, b) => a - b);
      return { lat: l, bytes: { ...window.__bytes } };
    });
    const q = (p) => r.lat[Math.min(r.lat.length - 1, Math.floor(p * r.lat.length))];
    const out = {
      what,
      median: q(0.5),
      p95: q(0.95),
      sentPerKey: r.bytes.sent / KEYS,
      receivedPerKey: r.bytes.received / KEYS,
      callsPerKey: r.bytes.calls / KEYS,
    };
    console.log(
      `${what}: keystroke-to-paint median ${out.median.toFixed(1)} ms, p95 ${out.p95.toFixed(1)} ms; ` +
        `bridge per key: ${out.sentPerKey.toFixed(0)} B sent, ${out.receivedPerKey.toFixed(0)} B back, ${out.callsPerKey.toFixed(2)} calls`,
    );
    return out;
  }

  const reference = await measure(
    'add-step field (reference)',
    page.getByPlaceholder('Add a step to Part 3…'),
  );
  const row = page.locator('[data-vdl="step"]').nth(Math.floor(STEPS / 2));
  await row.hover();
  await row.getByRole('button', { name: 'Edit step' }).click();
  const editor = await measure(`step explanation, ${STEPS} steps`, row.locator('.vdl-step-editor textarea'));
  console.log(
    `ratio of median latency, explanation / reference: ${(editor.median / reference.median).toFixed(2)}`,
  );
} finally {
  await app.stop();
}
