// Start to sidebar, a large library against the sample, in one run:
//   node tests/bench/startup.mjs [projects=100] [checklists=100] [steps=20]
// Builds a store of that many projects × checklists × steps (100 × 100 × 20 is a
// library of 10,000 checklists), starts the real program on it and on a fresh data
// folder (the sample library), each a few times, and prints the median times from
// starting the program to the sidebar showing its first checklist, and their ratio.
import { mkdirSync, mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startApp } from '../e2e/harness.mjs';

const [projects = 100, checklists = 100, steps = 20] = process.argv.slice(2).map(Number);
const words = 'check the sound board and cables before doors open set chairs coffee urns lights stage'.split(
  ' ',
);
let seed = 42;
const pick = (n) =>
  Array.from({ length: n }, () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return words[seed % words.length];
  }).join(' ');
const pad = (s) => `${s}-`.padEnd(36, '0');

function largeStore() {
  const store = { meta: { projectIds: [], archived: [], activeProjectId: pad('p0'), active: null } };
  for (let p = 0; p < projects; p++) {
    const id = pad(`p${p}`);
    store.meta.projectIds.push(id);
    const lists = [];
    for (let c = 0; c < checklists; c++) {
      const tasks = [];
      for (let s = 0; s < steps; s++)
        tasks.push({ id: pad(`s${p}-${c}-${s}`), title: pick(6), details: pick(28), resources: [] });
      lists.push({
        id: pad(`c${p}-${c}`),
        name: pick(3),
        description: pick(12),
        resources: [],
        sections: [{ id: pad(`x${p}-${c}`), name: 'Section', collapsed: false, tasks }],
      });
    }
    store[`project:${id}`] = {
      project: {
        id,
        name: `Project ${p}`,
        checklists: lists,
        docs: [],
        files: [],
        diagrams: [],
        runs: [],
        archive: [],
      },
      updatedAt: '2026-12-01T10:00:00.000Z',
    };
  }
  return JSON.stringify(store);
}

async function startToSidebar(dataHome) {
  const t0 = performance.now();
  const app = await startApp({ dataHome });
  try {
    const page = await app.page('main', 120000);
    await page.locator('.vdl-sidebar .vdl-item-row').first().waitFor({ timeout: 120000 });
    return performance.now() - t0;
  } finally {
    await app.stop({ keepData: true });
  }
}

const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const bigHome = mkdtempSync(join(tmpdir(), 'vandrel-bench-big-'));
mkdirSync(join(bigHome, 'com.quillfen.vandrel'), { recursive: true });
const storeFile = join(bigHome, 'com.quillfen.vandrel', 'vandrel.json');
writeFileSync(storeFile, largeStore());
const size = statSync(storeFile).size;

const sample = [];
const large = [];
for (let round = 0; round < 3; round++) {
  const sampleHome = mkdtempSync(join(tmpdir(), 'vandrel-bench-sample-'));
  sample.push(await startToSidebar(sampleHome));
  rmSync(sampleHome, { recursive: true, force: true });
  large.push(await startToSidebar(bigHome));
}
rmSync(bigHome, { recursive: true, force: true });
const s = median(sample);
const l = median(large);
console.log(
  `start to sidebar: sample ${s.toFixed(0)} ms; ${projects * checklists} checklists ` +
    `(${(size / 1e6).toFixed(1)} MB store) ${l.toFixed(0)} ms; ratio ${(l / s).toFixed(2)}`,
);
