// Attaching a large file: the program's memory while it copies, how long the copy takes
// next to `cp` and `sha256sum` of the same file in the same run, how many progress
// events the window hears, and how long the window waits for an answer meanwhile:
//   VANDREL_BIN=build/bin/vandrel node tests/bench/attach-large.mjs [size-GiB=2] [rounds=2]
// The file is sparse (`truncate -s`), so it costs no disk; reading it costs what reading
// zeros from the page cache costs, and the copy stays sparse as well.
import { execFileSync } from 'node:child_process';
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync, writeSync, ftruncateSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startApp } from '../e2e/harness.mjs';

const [gib = 2, rounds = 2] = process.argv.slice(2, 4).map(Number);
const size = Math.round(gib * 2 ** 30);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const mib = (bytes) => (bytes / 2 ** 20).toFixed(1);

function kib(pid, field) {
  const m = readFileSync(`/proc/${pid}/status`, 'utf8').match(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm'));
  return m ? Number(m[1]) * 1024 : 0;
}

function timed(fn) {
  const start = process.hrtime.bigint();
  fn();
  return Number(process.hrtime.bigint() - start) / 1e9;
}

const work = mkdtempSync(join(tmpdir(), 'vandrel-bench-attach-'));
const source = join(work, 'film.mp4');
const fd = openSync(source, 'w');
writeSync(fd, 'head');
ftruncateSync(fd, size);
closeSync(fd);

const app = await startApp();
try {
  const page = await app.page('main', 120000);
  await sleep(3000);
  await page.evaluate(async () => {
    const b = await window.__vandrel.bridge;
    window.__progress = [];
    b.event.connect((name, payload) => {
      if (name === 'files:attach-progress') window.__progress.push(JSON.parse(payload));
    });
  });
  const pid = app.child.pid;
  for (let round = 1; round <= rounds; round++) {
    await page.evaluate(() => (window.__progress = []));
    const idle = kib(pid, 'VmRSS');
    let peak = idle;
    let sampling = true;
    const sampler = (async () => {
      while (sampling) {
        peak = Math.max(peak, kib(pid, 'VmRSS'));
        await sleep(10);
      }
    })();
    // The window's answers while the copy runs: the longest wait for a small call.
    let longest = 0;
    let done = false;
    const pinger = (async () => {
      while (!done) {
        const t = Date.now();
        await app.call('main', 'app.info');
        longest = Math.max(longest, Date.now() - t);
        await sleep(50);
      }
    })();
    const start = Date.now();
    const answer = await app.call('main', 'files.attach', { paths: [source] });
    const seconds = (Date.now() - start) / 1000;
    done = true;
    sampling = false;
    await Promise.all([sampler, pinger]);
    if (!answer.ok) throw new Error(`attach failed: ${JSON.stringify(answer.value)}`);
    const progress = await page.evaluate(() => window.__progress);
    const target = answer.value[0].target;
    const cp = timed(() => execFileSync('cp', [source, join(work, 'cp-copy')]));
    const sum = timed(() => execFileSync('sha256sum', [source]));
    console.log(
      `round ${round}: ${gib} GiB attached in ${seconds.toFixed(2)} s ` +
        `(${mib(size / seconds)} MiB/s); cp ${cp.toFixed(2)} s, sha256sum ${sum.toFixed(2)} s ` +
        `(attach/sha256sum ${(seconds / sum).toFixed(2)}x); ` +
        `memory: idle ${mib(idle)} MiB, peak ${mib(peak)} MiB, +${mib(peak - idle)} MiB; ` +
        `${progress.length} progress events; longest wait for app.info ${longest} ms`,
    );
    rmSync(target, { force: true });
    rmSync(join(work, 'cp-copy'), { force: true });
  }
} finally {
  await app.stop();
  rmSync(work, { recursive: true, force: true });
}
