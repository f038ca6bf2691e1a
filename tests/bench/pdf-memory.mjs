// Memory of the real program while its viewer shows a long PDF, against a short one in
// the same run, and after the viewer is closed, summed over the program and every
// process it started (resident set):
//   VANDREL_BIN=build/bin/vandrel node tests/bench/pdf-memory.mjs [pages=1000] [short=10]
// Each document is opened in a fresh program; the figures are taken with the first
// page drawn, after scrolling to the middle and the end, and 5 s after closing.
// Goals: long ≤ 1.5 × short while shown; within 100 MB of the start after closing.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { randomUUID } from 'node:crypto';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { bigPdf, treeRss } from '../e2e/bigfiles.mjs';
import { startApp } from '../e2e/harness.mjs';

const [long = 1000, short = 10] = process.argv.slice(2, 4).map(Number);
const rest = (ms) => new Promise((r) => setTimeout(r, ms));

async function measure(pages) {
  const scratch = mkdtempSync(join(tmpdir(), 'vandrel-bench-pdf-'));
  const file = join(scratch, `manual-${pages}.pdf`);
  writeFileSync(file, bigPdf(pages));
  const app = await startApp();
  try {
    const page = await app.page('main');
    await page.locator('[data-vdl="meta"]').waitFor();
    await page.setViewportSize?.({ width: 1100, height: 780 }).catch(() => {});
    const projectId = (await app.call('main', 'library.load')).value.library.activeProjectId;
    await app.call('main', 'library.apply', {
      op: 'addFiles',
      projectId,
      files: [{ id: randomUUID(), label: 'Manual', kind: 'file', target: file }],
    });
    await page.reload();
    const row = page.locator(`.vdl-file-row[data-target="${file}"]`);
    await row.waitFor();
    await rest(3000);
    const start = treeRss(app.child.pid);
    const t0 = Date.now();
    await row.locator('.vdl-file-open').click();
    await page.locator('canvas[aria-label="Page 1"][data-drawn="true"]').waitFor({ timeout: 120000 });
    const firstMs = Date.now() - t0;
    let peak = treeRss(app.child.pid);
    for (const where of [0.5, 1]) {
      await page.locator('.vdl-pdf-area').evaluate((a, f) => (a.scrollTop = a.scrollHeight * f), where);
      await rest(1500);
      peak = Math.max(peak, treeRss(app.child.pid));
    }
    await page.keyboard.press('Escape');
    await page.locator('[data-vdl="video-viewer"]').waitFor({ state: 'detached' });
    await rest(5000);
    const closed = treeRss(app.child.pid);
    return { pages, start, peak, closed, firstMs };
  } finally {
    await app.stop();
    rmSync(scratch, { recursive: true, force: true });
  }
}

const a = await measure(short);
const b = await measure(long);
for (const m of [a, b])
  console.log(
    `${String(m.pages).padStart(6)} pages: start ${m.start.toFixed(0)} MiB, shown ${m.peak.toFixed(0)} MiB ` +
      `(+${(m.peak - m.start).toFixed(0)}), closed ${m.closed.toFixed(0)} MiB (+${(m.closed - m.start).toFixed(0)}), ` +
      `first page drawn after ${m.firstMs} ms`,
  );
console.log(`shown, ${long} pages ÷ ${short} pages: ${(b.peak / a.peak).toFixed(2)} (goal ≤ 1.5)`);
console.log(
  `after closing, ${long} pages: ${(b.closed - b.start).toFixed(0)} MiB above the start (goal ≤ 100)`,
);
