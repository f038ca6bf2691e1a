// Resident memory of the running program with the sample library, summed over the
// program and every process it started (the web engine's renderer, GPU and helper
// processes), after the sidebar shows and a few seconds of rest:
//   node tests/bench/memory.mjs [seconds-to-settle=3] [rounds=3] [store-file]
// With a store file, the program starts on a copy of it instead of the sample library.
// Offscreen by default; VANDREL_PLATFORM=xcb (under xvfb-run or on a desktop) measures
// with a real display, where the web engine also draws with the GPU.
// Prints each process's resident set (RSS) and proportional set (PSS, shared pages
// divided among the processes sharing them) and the sums; the median round counts.
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startApp } from '../e2e/harness.mjs';

const [settle = 3, rounds = 3] = process.argv.slice(2, 4).map(Number);
const storeFile = process.argv[4];

function children(pid) {
  const out = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) out.push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  return out;
}

function tree(pid) {
  const all = [pid];
  for (let i = 0; i < all.length; i++) all.push(...children(all[i]));
  return all;
}

function kib(pid, file, field) {
  const text = readFileSync(`/proc/${pid}/${file}`, 'utf8');
  const m = text.match(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm'));
  return m ? Number(m[1]) : 0;
}

async function measure() {
  const home = mkdtempSync(join(tmpdir(), 'vandrel-bench-memory-'));
  if (storeFile) {
    mkdirSync(join(home, 'com.quillfen.vandrel'));
    copyFileSync(storeFile, join(home, 'com.quillfen.vandrel', 'vandrel.json'));
  }
  const app = await startApp({
    dataHome: home,
    env: { QT_QPA_PLATFORM: process.env.VANDREL_PLATFORM ?? 'offscreen' },
  });
  try {
    const page = await app.page('main', 120000);
    await page.locator('.vdl-sidebar .vdl-item-row').first().waitFor({ timeout: 120000 });
    await new Promise((r) => setTimeout(r, settle * 1000));
    const rows = tree(app.child.pid).map((pid) => {
      const name = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
      const type = name.find((a) => a.startsWith('--type='))?.slice(7) ?? 'main';
      return { pid, type, rss: kib(pid, 'status', 'VmRSS'), pss: kib(pid, 'smaps_rollup', 'Pss') };
    });
    return rows;
  } finally {
    await app.stop();
    rmSync(home, { recursive: true, force: true });
  }
}

const results = [];
for (let i = 0; i < rounds; i++) {
  const rows = await measure();
  const rss = rows.reduce((n, r) => n + r.rss, 0) / 1024;
  const pss = rows.reduce((n, r) => n + r.pss, 0) / 1024;
  results.push({ rows, rss, pss });
}
results.sort((a, b) => a.rss - b.rss);
const mid = results[Math.floor(results.length / 2)];
for (const r of mid.rows)
  console.log(
    `${String(r.pid).padStart(8)} ${r.type.padEnd(12)} RSS ${(r.rss / 1024).toFixed(1).padStart(7)} MB  PSS ${(r.pss / 1024).toFixed(1).padStart(7)} MB`,
  );
console.log(
  `summed over ${mid.rows.length} processes: RSS ${mid.rss.toFixed(1)} MB, PSS ${mid.pss.toFixed(1)} MB ` +
    `(rounds: ${results.map((r) => r.rss.toFixed(0)).join(', ')} MB RSS)`,
);
