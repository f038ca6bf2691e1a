// Timings of drawings in the real program (not a test: prints figures).
//   VANDREL_BIN=build/bin/vandrel node tests/e2e/diagrams-bench.mjs [runs]
// - first paint of the main window in a fresh start, and after reloading a window
//   that has opened a drawing (the drawing component must not weigh on the start);
// - time to open the editor, first and second time;
// - time to save a drawing of 2,000 elements, and of one with a 20 MB picture, with
//   the longest stall of the window's frames while saving.
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startApp } from './harness.mjs';

const answers = join(mkdtempSync(join(tmpdir(), 'vandrel-bench-')), 'answers');

const runs = Number(process.argv[2] ?? 3);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const firstPaint = (page) =>
  page.evaluate(
    () =>
      new Promise((resolve) => {
        const seen = () => performance.getEntriesByName('first-contentful-paint')[0]?.startTime;
        const poll = () => (seen() !== undefined ? resolve(seen()) : setTimeout(poll, 20));
        poll();
      }),
  );

async function openNew(page) {
  const t0 = Date.now();
  await page.getByRole('button', { name: 'Draw a new diagram' }).click();
  await page.locator('.excalidraw canvas.interactive').waitFor();
  await page.waitForFunction(() => window.__vdlDiagram !== undefined);
  return Date.now() - t0;
}

async function close(page) {
  await page.getByRole('button', { name: 'Close' }).click();
  await page.locator('[data-vdl="diagram-editor"]').waitFor({ state: 'detached' });
}

/** Saves and answers the time and the longest gap between animation frames meanwhile. */
async function timedSave(page) {
  await page.evaluate(() => {
    window.__gaps = { last: performance.now(), max: 0, on: true };
    const tick = (t) => {
      const g = window.__gaps;
      g.max = Math.max(g.max, t - g.last);
      g.last = t;
      if (g.on) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const t0 = Date.now();
  await page.locator('[data-vdl="diagram-save"]').click();
  await page.locator('.vdl-diagram-notice', { hasText: 'Saved' }).waitFor({ timeout: 120000 });
  const ms = Date.now() - t0;
  const stall = await page.evaluate(() => ((window.__gaps.on = false), window.__gaps.max));
  const parts = await page.evaluate(() =>
    ['vdl-save-render', 'vdl-save-written'].map((n) =>
      Math.round(performance.getEntriesByName(n).at(-1)?.duration ?? -1),
    ),
  );
  console.log(
    `  save ${ms} ms: previews ${parts[0]} ms, writing ${parts[1]} ms, longest frame gap ${Math.round(stall)} ms`,
  );
  return { ms, stall: Math.round(stall) };
}

const fresh = [];
const afterDrawing = [];
const openFirst = [];
const openAgain = [];
const save2000 = [];
const saveBig = [];

for (let i = 0; i < runs; i++) {
  writeFileSync(answers, '"Discard"\n"Discard"\n');
  const app = await startApp({ env: { VANDREL_DIALOG_SCRIPT: answers } });
  try {
    const page = await app.page('main');
    await page.setViewportSize?.({ width: 1280, height: 820 }).catch(() => {});
    await page.locator('[data-vdl="meta"]').waitFor();
    fresh.push(await firstPaint(page));

    openFirst.push(await openNew(page));
    // 2,000 rectangles, made from one drawn with the pointer.
    const box = await page.locator('.excalidraw canvas.interactive').boundingBox();
    await page.keyboard.press('r');
    await page.mouse.move(box.x + 400, box.y + 200);
    await page.mouse.down();
    await page.mouse.move(box.x + 460, box.y + 240, { steps: 3 });
    await page.mouse.up();
    await page.evaluate(() => {
      const api = window.__vdlDiagram.api;
      const [seed] = api.getSceneElements();
      const many = Array.from({ length: 2000 }, (_, n) => ({
        ...seed,
        id: `r${n}`,
        x: (n % 50) * 70,
        y: Math.floor(n / 50) * 50,
        seed: n + 1,
        versionNonce: n + 7,
        index: null,
      }));
      api.updateScene({ elements: many });
    });
    await page.getByLabel('Diagram name').fill(`Big ${i}`);
    save2000.push(await timedSave(page));

    // One picture of about 20 MB (noise does not compress).
    await page.evaluate(async () => {
      const api = window.__vdlDiagram.api;
      const canvas = document.createElement('canvas');
      canvas.width = 2600;
      canvas.height = 2000;
      const ctx = canvas.getContext('2d');
      const img = ctx.createImageData(canvas.width, canvas.height);
      for (let k = 0; k < img.data.length; k++) img.data[k] = k % 4 === 3 ? 255 : (Math.random() * 256) | 0;
      ctx.putImageData(img, 0, 0);
      const dataURL = canvas.toDataURL('image/png');
      window.__pictureBytes = Math.round((dataURL.length * 3) / 4);
      api.addFiles([{ id: 'noise', dataURL, mimeType: 'image/png', created: Date.now() }]);
      const [seed] = api.getSceneElements();
      api.updateScene({
        elements: [
          {
            ...seed,
            id: 'picture',
            type: 'image',
            fileId: 'noise',
            status: 'saved',
            scale: [1, 1],
            crop: null,
            width: 520,
            height: 400,
            x: 0,
            y: 0,
            index: null,
            versionNonce: 99,
          },
        ],
      });
    });
    const bytes = await page.evaluate(() => window.__pictureBytes);
    saveBig.push({ ...(await timedSave(page)), mb: Math.round(bytes / 1e5) / 10 });
    await close(page);
    openAgain.push(await openNew(page));
    await close(page);

    await page.reload();
    await page.locator('[data-vdl="meta"]').waitFor();
    afterDrawing.push(await firstPaint(page));
  } finally {
    await app.stop();
  }
}

const fmt = (xs) => `${Math.round(median(xs))} ms (runs: ${xs.map(Math.round).join(', ')})`;
console.log(`first paint, fresh start:                 ${fmt(fresh)}`);
console.log(`first paint, reload after a drawing:      ${fmt(afterDrawing)}`);
console.log(`  ratio reload/fresh:                     ${(median(afterDrawing) / median(fresh)).toFixed(2)}`);
console.log(`open the editor, first time:              ${fmt(openFirst)}`);
console.log(`open the editor, again:                   ${fmt(openAgain)}`);
console.log(
  `save 2,000 elements:                      ${fmt(save2000.map((s) => s.ms))}; longest frame gap ${save2000.map((s) => s.stall).join(', ')} ms`,
);
console.log(
  `save a drawing with a ${saveBig[0].mb} MB picture: ${fmt(saveBig.map((s) => s.ms))}; longest frame gap ${saveBig.map((s) => s.stall).join(', ')} ms`,
);
