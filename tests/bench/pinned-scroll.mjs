// What pinned section heads cost a scrolling checklist page, against another build:
//   VANDREL_BIN=build/bin/vandrel VANDREL_REF_BIN=/path/to/other/vandrel \
//     node tests/bench/pinned-scroll.mjs [pairs=5]
// Each run starts a program on a fresh data folder holding one checklist of ten sections
// of ten steps with their details shown, then scrolls its page a pixel at a time from
// top to bottom, each step forcing the layout the new position needs and a hit test just
// under the pinned heads (what a pointer resting there costs). The figure is the time per
// pixel; runs are interleaved (reference, this build, …) and the ratio is this build's
// over the reference's, pair by pair.
import { seededHome, startMain } from '../e2e/fixtures.mjs';
import { bin } from '../e2e/harness.mjs';
import { spread } from './large-store.mjs';

const pairs = Number(process.argv[2] ?? 5);
const ref = process.env.VANDREL_REF_BIN;
if (!ref) throw new Error('VANDREL_REF_BIN names the build to compare with');

const details = 'Check the list against the delivery note, then sign it. '.repeat(4);
const project = {
  id: 'p1',
  name: 'Bench',
  checklists: [
    {
      id: 'c1',
      name: 'Long day',
      description: '',
      resources: [],
      sections: Array.from({ length: 10 }, (_, s) => ({
        id: `s${s}`,
        name: `Section ${s + 1}`,
        collapsed: false,
        tasks: Array.from({ length: 10 }, (_, t) => ({
          id: `t${s}-${t}`,
          title: `Step ${t + 1}`,
          details,
          resources: [],
        })),
      })),
    },
  ],
  docs: [],
  files: [],
  diagrams: [],
  runs: [],
  archive: [],
};

async function run(program) {
  const { app, page } = await startMain({
    program,
    dataHome: seededHome([project], { kind: 'checklist', id: 'c1' }),
    viewport: { width: 1100, height: 720 },
    ready: '[data-vdl="step"]',
  });
  try {
    await page.locator('[data-vdl="details-toggle"]').click();
    await page.locator('[data-vdl="step-body"]').first().waitFor();
    return await page.evaluate(() => {
      const area = document.querySelector('.vdl-page-area');
      const head = document.querySelector('[data-vdl="page-head"]');
      const max = area.scrollHeight - area.clientHeight;
      const start = performance.now();
      for (let y = 0; y <= max; y++) {
        area.scrollTop = y;
        document.elementFromPoint(600, head.getBoundingClientRect().bottom + 2);
      }
      return { perPixel: (performance.now() - start) / (max + 1), pixels: max + 1 };
    });
  } finally {
    await app.stop();
  }
}

const ratios = [];
const mine = [];
const theirs = [];
for (let i = 0; i < pairs; i++) {
  const a = await run(ref);
  const b = await run(bin);
  theirs.push(a.perPixel);
  mine.push(b.perPixel);
  ratios.push(b.perPixel / a.perPixel);
  console.log(
    `pair ${i + 1}: reference ${a.perPixel.toFixed(3)} ms/px, this build ${b.perPixel.toFixed(3)} ms/px (${b.pixels} px)`,
  );
}
const f = (s, d = 3) => `median ${s.median.toFixed(d)} (${s.low.toFixed(d)}–${s.high.toFixed(d)})`;
console.log(`reference ms/px: ${f(spread(theirs))}`);
console.log(`this build ms/px: ${f(spread(mine))}`);
console.log(`ratio: ${f(spread(ratios), 2)}`);
