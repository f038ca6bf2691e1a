// A large library's store for the benchmarks: projects × checklists × steps of plain
// words (100 × 100 × 20 is a library of 10,000 checklists), written into a fresh data
// folder per run so no run sees a store the program has rewritten. Made in a few
// seconds from a fixed seed, so every run measures the same library. On request the
// steps are spread over several sections, each project holds docs (Markdown of
// headings, lists and paragraphs) and each checklist a run with half its steps done,
// so the store has the shape of a library in use.
import { copyFileSync, mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const words = 'check the sound board and cables before doors open set chairs coffee urns lights stage'.split(
  ' ',
);
const pad = (s) => `${s}-`.padEnd(36, '0');

/** The store's JSON text. */
export function largeStore({
  projects = 100,
  checklists = 100,
  steps = 20,
  sections = 1,
  docs = 0,
  docBytes = 8000,
  runs = false,
} = {}) {
  let seed = 42;
  const pick = (n) =>
    Array.from({ length: n }, () => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return words[seed % words.length];
    }).join(' ');
  const store = { meta: { projectIds: [], archived: [], activeProjectId: pad('p0'), active: null } };
  for (let p = 0; p < projects; p++) {
    const id = pad(`p${p}`);
    store.meta.projectIds.push(id);
    const lists = [];
    const started = [];
    for (let c = 0; c < checklists; c++) {
      const tasks = [];
      for (let s = 0; s < steps; s++)
        tasks.push({ id: pad(`s${p}-${c}-${s}`), title: pick(6), details: pick(28), resources: [] });
      const per = Math.ceil(steps / sections);
      lists.push({
        id: pad(`c${p}-${c}`),
        name: pick(3),
        description: pick(12),
        resources: [],
        sections: Array.from({ length: sections }, (_, x) => ({
          id: pad(sections > 1 ? `x${p}-${c}-${x}` : `x${p}-${c}`),
          name: sections > 1 ? `Part ${x + 1}` : 'Section',
          collapsed: false,
          tasks: tasks.slice(x * per, (x + 1) * per),
        })),
      });
      if (runs)
        started.push({
          id: pad(`r${p}-${c}`),
          checklistId: pad(`c${p}-${c}`),
          done: tasks.filter((_, i) => i % 2 === 0).map((t) => t.id),
          startedAt: '2026-11-30T09:00:00.000Z',
        });
    }
    const docList = [];
    for (let d = 0; d < docs; d++) {
      let body = `# ${pick(3)}\n\n`;
      while (body.length < docBytes)
        body += `## ${pick(4)}\n\n${pick(40)}.\n\n- ${pick(6)}\n- ${pick(6)}\n\n`;
      docList.push({ id: pad(`d${p}-${d}`), name: pick(2), body, resources: [] });
    }
    store[`project:${id}`] = {
      project: {
        id,
        name: `Project ${p}`,
        checklists: lists,
        docs: docList,
        files: [],
        diagrams: [],
        runs: started,
        archive: [],
      },
      updatedAt: '2026-12-01T10:00:00.000Z',
    };
  }
  return JSON.stringify(store);
}

/** Writes a store's text to a file, for copying into data folders. */
export function writeStore(text) {
  const dir = mkdtempSync(join(tmpdir(), 'vandrel-bench-store-'));
  const file = join(dir, 'vandrel.json');
  writeFileSync(file, text);
  return file;
}

/** A fresh data folder holding a copy of the store file (or none: the sample library). */
export function freshHome(storeFile) {
  const home = mkdtempSync(join(tmpdir(), 'vandrel-bench-home-'));
  const dir = join(home, 'com.quillfen.vandrel');
  mkdirSync(dir, { recursive: true });
  if (storeFile) copyFileSync(storeFile, join(dir, 'vandrel.json'));
  return home;
}

/** Median and spread (lowest–highest) of a list of numbers. */
export function spread(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return { median: s[Math.floor(s.length / 2)], low: s[0], high: s[s.length - 1] };
}

/** Prints the functions that took the most time in a page's sampling profile (CDP's Profiler). */
export function printProfile(p, count = 15) {
  const self = new Map();
  const dt = new Map();
  p.samples.forEach((id, i) => dt.set(id, (dt.get(id) ?? 0) + (p.timeDeltas[i] ?? 0)));
  for (const n of p.nodes) {
    const f = n.callFrame;
    const name = `${f.functionName || '(anonymous)'} ${f.url.split('/').pop()}:${f.lineNumber}:${f.columnNumber}`;
    self.set(name, (self.get(name) ?? 0) + (dt.get(n.id) ?? 0));
  }
  const top = [...self].sort((a, b) => b[1] - a[1]).slice(0, count);
  for (const [name, us] of top) console.log(`  ${(us / 1000).toFixed(1).padStart(8)} ms  ${name}`);
}
