// How long a small operation waits while the host renders Markdown, against the same
// operation with nothing else going on, in one run of the real program.
//   VANDREL_BIN=build/bin/vandrel node tests/bench/render-responsiveness.mjs
// Prints the round trips of "app.info" (median and worst, in ms) idle and while each
// slow text renders, and the ratio of the worst busy trip to the idle median.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { root, startApp } from '../e2e/harness.mjs';

const corpus = join(root, 'core/markdown/fuzz/corpus/markdown_render');
const texts = {
  'wide table header (160 KB)': readFileSync(join(corpus, 'wide-table-header.md'), 'utf8'),
  'padded table rows (60 KB)': readFileSync(join(corpus, 'padded-table-rows.md'), 'utf8'),
  'nested list markers (80 KB)': readFileSync(join(corpus, 'nested-plus-markers.md'), 'utf8'),
  'ordinary Markdown (2 MB)': readFileSync(join(corpus, 'mixed.md'), 'utf8').repeat(6500),
};

const app = await startApp();
try {
  const page = await app.page('main');
  const trips = (label, renderText) =>
    page
      .evaluate(
        async ([renderText]) => {
          const b = await window.__vandrel.bridge;
          let next = 5e8;
          const call = (op, args) =>
            new Promise((resolve) => {
              const id = next++;
              const handler = (rid) => {
                if (rid !== id) return;
                b.reply.disconnect(handler);
                resolve();
              };
              b.reply.connect(handler);
              b.call(id, op, JSON.stringify(args));
            });
          let rendering = false;
          let done = Promise.resolve();
          if (renderText !== null) {
            rendering = true;
            done = call('markdown.render', { requests: [{ text: renderText, offsets: true }] }).then(() => {
              rendering = false;
            });
          }
          const times = [];
          for (let i = 0; i < 40 && (renderText === null || rendering || times.length < 5); i++) {
            const t0 = performance.now();
            await call('app.info', null);
            times.push(performance.now() - t0);
            await new Promise((r) => setTimeout(r, 5));
          }
          await done;
          times.sort((a, b) => a - b);
          return {
            median: times[Math.floor(times.length / 2)],
            worst: times[times.length - 1],
            n: times.length,
          };
        },
        [renderText],
      )
      .then((r) => ({ label, ...r }));

  const idle = await trips('idle', null);
  const rows = [idle];
  for (const [label, text] of Object.entries(texts)) rows.push(await trips(label, text));
  for (const r of rows) {
    console.log(
      `${r.label.padEnd(30)} median ${r.median.toFixed(2)} ms  worst ${r.worst.toFixed(2)} ms  (${r.n} calls)  worst/idle median ${(r.worst / idle.median).toFixed(1)}×`,
    );
  }
} finally {
  await app.stop();
}
