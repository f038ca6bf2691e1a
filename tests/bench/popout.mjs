// Pop-out windows in the real program: the time from a click on a step's box in a
// pop-out to the same tick drawn in the main window (its sidebar's progress), against a
// click in the main window to its own sidebar drawing it, in the same run; and the memory
// of one more window: the program's processes' summed resident memory before a pop-out
// opens, with it open, and after it closed.
//
//   VANDREL_BIN=build/bin/vandrel node tests/bench/popout.mjs [clicks=40] [settle-s=3]
import { readdirSync, readFileSync } from 'node:fs';
import { startApp } from '../e2e/harness.mjs';

const CLICKS = Number(process.argv[2] ?? 40);
const settle = Number(process.argv[3] ?? 3);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function tree(root) {
  const parentOf = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parentOf.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      /* gone */
    }
  }
  const all = [root];
  for (let i = 0; i < all.length; i++) for (const [c, p] of parentOf) if (p === all[i]) all.push(c);
  return all;
}

function rssMiB(root) {
  let kib = 0;
  for (const pid of tree(root)) {
    try {
      const m = readFileSync(`/proc/${pid}/status`, 'utf8').match(/^VmRSS:\s+(\d+) kB/m);
      kib += m ? Number(m[1]) : 0;
    } catch {
      /* gone */
    }
  }
  return kib / 1024;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Records, in the main window, when the sidebar's progress of a checklist changes (wall
// clock, comparable across windows of one machine).
async function watchProgress(main, id) {
  await main.evaluate((id) => {
    window.__drawn = [];
    const row = () => document.querySelector(`.vdl-list[data-kind="checklist"] [data-id="${id}"]`);
    let was = row()?.textContent;
    new MutationObserver(() => {
      const now = row()?.textContent;
      if (now !== was) {
        was = now;
        requestAnimationFrame(() => window.__drawn.push(performance.timeOrigin + performance.now()));
      }
    }).observe(document.querySelector('.vdl-sidebar'), {
      subtree: true,
      childList: true,
      characterData: true,
    });
  }, id);
}

async function clicks(page, main) {
  await page.evaluate(() => {
    window.__clicked = [];
    window.addEventListener(
      'click',
      () => window.__clicked.push(performance.timeOrigin + performance.now()),
      true,
    );
  });
  const boxes = page.locator('[data-vdl="step-check"]');
  const n = await boxes.count();
  for (let i = 0; i < CLICKS; i++) {
    await boxes.nth(i % n).click();
    await main.waitForFunction((k) => window.__drawn.length >= k, i + 1);
  }
  const start = await page.evaluate(() => window.__clicked);
  const drawn = await main.evaluate(() => window.__drawn);
  return start.map((t, i) => drawn[i] - t);
}

const app = await startApp();
try {
  const main = await app.page('main');
  await main.locator('.vdl-sidebar').waitFor();
  const lib = await main.evaluate(() => window.__vdlMain.library());
  const project = lib.projects.find((p) => p.id === lib.activeProjectId);
  const c = project.checklists.find((x) => x.sections.some((s) => s.tasks.length > 0));
  await main.evaluate((id) => window.__vdlMain.navigate({ kind: 'checklist', id }), c.id);
  await main.locator('[data-vdl="step-check"]').first().waitFor();
  await watchProgress(main, c.id);

  await sleep(settle * 1000);
  const before = rssMiB(app.child.pid);

  const alone = await clicks(main, main);

  await main.evaluate(() => (window.__drawn = []));
  await main.getByRole('button', { name: 'Open in new window', exact: true }).click();
  const pop = await app.page(`popout-checklist-${c.id}`);
  await pop.locator('[data-vdl="step-check"]').first().waitFor();
  await sleep(settle * 1000);
  const withPopout = rssMiB(app.child.pid);

  const across = await clicks(pop, main);

  await app.call('main', 'windows.destroy', { label: `popout-checklist-${c.id}` });
  await sleep(settle * 1000);
  const after = rssMiB(app.child.pid);

  const a = median(alone);
  const b = median(across);
  console.log(`clicks: ${CLICKS} each`);
  console.log(`tick in the main window, drawn in its sidebar: median ${a.toFixed(1)} ms`);
  console.log(`tick in a pop-out, drawn in the main window's sidebar: median ${b.toFixed(1)} ms`);
  console.log(`ratio pop-out / main window alone: ${(b / a).toFixed(2)}`);
  console.log(
    `summed resident memory: ${before.toFixed(0)} MiB before, ${withPopout.toFixed(0)} MiB with one pop-out ` +
      `(+${(withPopout - before).toFixed(0)} MiB), ${after.toFixed(0)} MiB after it closed`,
  );
} finally {
  await app.stop();
}
