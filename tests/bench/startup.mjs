// Start to a drawn sidebar, large libraries against the sample, in one run:
//   VANDREL_BIN=build/bin/vandrel node tests/bench/startup.mjs [pairs=5] [--big] [--projects=N]
//     [--before=path/to/an/older/vandrel] [--search]
// Each run starts the real program on a fresh data folder: the sample library (no store)
// or a copy of a large store (the program rewrites its data folder, so no run sees a
// store an earlier run has touched). The large store is 100 projects of 100 checklists
// (four sections of five steps, a run each) and twenty docs (~82 MB); --big adds a
// second one of 250 projects (~200 MB). Runs are interleaved (sample, large, big, …).
//
// The time is taken from inside the page: a script attached to the page as soon as it
// exists watches the DOM for the sidebar's first checklist row and notes the first frame
// drawn after it (the next animation frame, then a task); its wall-clock time minus the
// time the program was started is the figure. The host's memory is read from
// /proc/PID/status at that moment (resident, of which anonymous and file-backed) and
// its peak; the web engine's helper processes are not counted.
//
// --before names a second program (an older build) run the same way in every pair, so a
// change is measured before and after in one run. --search then asks the host's search
// as the quick switcher does (an empty query as it opens, then words), times each answer
// from the page and reads the host's memory again after them.
import { spawn, spawnSync } from 'node:child_process';
import { readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:net';
import { dirname } from 'node:path';
import { bin } from '../e2e/harness.mjs';
import { freshHome, largeStore, spread, writeStore } from './large-store.mjs';

// The page is watched over a bare DevTools connection, opened the moment the page's
// target appears (well before the library reaches it); Node 20 has WebSocket behind a flag.
if (typeof WebSocket === 'undefined') {
  const r = spawnSync(process.execPath, ['--experimental-websocket', ...process.argv.slice(1)], {
    stdio: 'inherit',
  });
  process.exit(r.status ?? 1);
}

const args = process.argv.slice(2).filter((a) => !a.startsWith('--'));
const PAIRS = Number(args[0] ?? 5);
const BIG = process.argv.includes('--big');
const PROJECTS = Number(process.argv.find((a) => a.startsWith('--projects='))?.split('=')[1] ?? 100);
const BEFORE = process.argv.find((a) => a.startsWith('--before='))?.split('=')[1];
const SEARCH = process.argv.includes('--search');
const SHAPE = { checklists: 100, steps: 20, sections: 4, docs: 20, docBytes: 8000, runs: true };

// Runs in the page: notes the first frame after the sidebar shows a checklist row.
const WATCH = `(() => {
  if (window.__startWatch) return;
  window.__startWatch = true;
  const row = () => document.querySelector('.vdl-sidebar .vdl-item-row');
  const drawn = () =>
    requestAnimationFrame(() =>
      setTimeout(() => {
        window.__startDrawn = performance.timeOrigin + performance.now();
        window.__startRows = document.querySelectorAll('.vdl-sidebar .vdl-item-row').length;
        window.__startFirst = row()?.textContent;
      }, 0));
  if (document.documentElement && row()) {
    window.__startLate = true;
    drawn();
    return;
  }
  const observer = new MutationObserver(() => {
    if (!row()) return;
    observer.disconnect();
    drawn();
  });
  observer.observe(document, { subtree: true, childList: true });
})()`;

// Runs in the page after the drawn frame: the switcher's queries, straight through the
// bridge (ids far above the page's own), each timed to its answer.
const ASK = `(async () => {
  const bridge = await window.__vandrel.bridge;
  let id = 1e9;
  const ask = (query) => new Promise((resolveAsk, reject) => {
    const mine = ++id;
    const on = (rid, ok, payload) => {
      if (rid !== mine) return;
      bridge.reply.disconnect(on);
      ok ? resolveAsk(JSON.parse(payload).length) : reject(new Error(payload));
    };
    bridge.reply.connect(on);
    bridge.call(mine, 'search.query', JSON.stringify({ query, limit: 40 }));
  });
  const times = [];
  for (const q of ['', 'coffee urns', 'stage lights']) {
    const t = performance.now();
    await ask(q);
    times.push(performance.now() - t);
  }
  return times;
})()`;

async function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
    server.on('error', reject);
  });
}

// The program's page over a bare DevTools connection, attached the moment the page's
// target is listed (well before the library reaches it). Resolves to a function that
// evaluates an expression in the page (awaiting a promise it returns).
async function attach(port, child) {
  const deadline = Date.now() + 30000;
  for (;;) {
    if (child.exitCode !== null) throw new Error('the program ended at start');
    if (Date.now() > deadline) throw new Error('no debugging endpoint');
    try {
      const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
      const target = list.find((t) => t.type === 'page' && t.url.startsWith('app://'));
      if (target) {
        const ws = new WebSocket(target.webSocketDebuggerUrl);
        await new Promise((resolveOpen, reject) => {
          ws.onopen = resolveOpen;
          ws.onerror = reject;
        });
        const waiting = new Map();
        let next = 1;
        ws.onmessage = (e) => {
          const m = JSON.parse(e.data);
          waiting.get(m.id)?.(m);
          waiting.delete(m.id);
        };
        const send = (method, params) =>
          new Promise((resolveSent) => {
            const id = next++;
            waiting.set(id, resolveSent);
            ws.send(JSON.stringify({ id, method, params }));
          });
        // Attached to the document now and to any document the page loads next.
        await send('Page.enable', {});
        await send('Page.addScriptToEvaluateOnNewDocument', { source: WATCH });
        const evaluate = async (expression) =>
          (await send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true })).result
            ?.result?.value;
        await evaluate(WATCH);
        return { evaluate, close: () => ws.close() };
      }
    } catch {
      /* not listening yet */
    }
    await new Promise((r) => setTimeout(r, 10));
  }
}

function memoryOf(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const kb = (name) => Number(status.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm'))?.[1] ?? NaN);
  return {
    rss: kb('VmRSS') / 1024,
    anon: kb('RssAnon') / 1024,
    file: kb('RssFile') / 1024,
    peak: kb('VmHWM') / 1024,
  };
}

// Now and then the web engine's debugging server does not come up (its port taken
// meanwhile by another program), or comes up only after the sidebar was drawn (the time
// is then when the watch saw it, not the frame): such a start is made again.
async function startRun(program, storeFile) {
  for (let attempt = 1; ; attempt++) {
    try {
      const run = await timedStart(program, storeFile);
      if (run.late && attempt < 3) {
        console.log('(the watch came after the sidebar was drawn; starting again)');
        continue;
      }
      return run;
    } catch (e) {
      if (attempt === 3) throw e;
      console.log(`(a start failed: ${e.message}; starting again)`);
    }
  }
}

async function timedStart(program, storeFile) {
  const dataHome = freshHome(storeFile);
  const port = await freePort();
  const t0 = Date.now();
  const child = spawn(program, [], {
    env: {
      ...process.env,
      QT_QPA_PLATFORM: 'offscreen',
      XDG_DATA_HOME: dataHome,
      XDG_RUNTIME_DIR: dataHome,
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
    },
    stdio: 'ignore',
  });
  const exited = new Promise((r) => child.on('exit', r));
  let page;
  try {
    page = await attach(port, child);
    // WATCH again first, in case the page loaded another document meanwhile.
    const polled = `${WATCH}, new Promise((resolveDrawn) => {
      const poll = () => (window.__startDrawn ? resolveDrawn(true) : setTimeout(poll, 5));
      poll();
    })`;
    const timeout = new Promise((_, reject) =>
      setTimeout(() => reject(new Error('no sidebar after 60 s')), 60000).unref(),
    );
    await Promise.race([page.evaluate(polled), timeout]).catch(async (e) => {
      if (process.env.DEBUG)
        console.log(
          await page.evaluate(
            'JSON.stringify({ watch: window.__startWatch, row: !!document.querySelector(".vdl-sidebar .vdl-item-row"), sidebar: !!document.querySelector(".vdl-sidebar"), body: document.body?.innerText.slice(0, 300), url: location.href })',
          ),
        );
      throw e;
    });
    const memory = memoryOf(child.pid);
    const { drawn, late } = await page.evaluate(
      '({ drawn: window.__startDrawn, late: !!window.__startLate })',
    );
    if (!SEARCH) return { ms: drawn - t0, late, memory };
    const queries = await page.evaluate(ASK);
    return { ms: drawn - t0, late, memory, queries, searched: memoryOf(child.pid) };
  } finally {
    page?.close();
    child.kill('SIGTERM');
    const done = await Promise.race([exited, new Promise((r) => setTimeout(() => r(null), 8000))]);
    if (done === null) {
      child.kill('SIGKILL');
      await exited;
    }
    rmSync(dataHome, { recursive: true, force: true });
  }
}

const mb = (n) => `${n.toFixed(0)} MB`;
const describe = (r) =>
  `${r.ms.toFixed(0)} ms${r.late ? ' (row drawn before the watch was attached)' : ''}, host ${mb(r.memory.rss)} ` +
  `(anon ${mb(r.memory.anon)}, file ${mb(r.memory.file)}, peak ${mb(r.memory.peak)})` +
  (r.queries
    ? `; queries ${r.queries.map((q) => q.toFixed(0)).join(', ')} ms, then host ${mb(r.searched.rss)} ` +
      `(anon ${mb(r.searched.anon)})`
    : '');
const programs = BEFORE
  ? [
      { name: 'before', path: BEFORE },
      { name: 'after', path: bin },
    ]
  : [{ name: '', path: bin }];

const stores = [
  {
    name: `${PROJECTS * SHAPE.checklists} checklists`,
    file: writeStore(largeStore({ projects: PROJECTS, ...SHAPE })),
  },
];
if (BIG)
  stores.push({
    name: `${250 * SHAPE.checklists} checklists`,
    file: writeStore(largeStore({ projects: 250, ...SHAPE })),
  });
for (const s of stores) s.size = statSync(s.file).size;
try {
  const results = programs.map(() =>
    stores.map(() => ({ time: [], memory: [], searched: [], first: [], ms: [] })),
  );
  const samples = programs.map(() => []);
  for (let pair = 0; pair < PAIRS; pair++) {
    const line = [`pair ${pair + 1}:`];
    for (const [k, program] of programs.entries()) {
      const sample = await startRun(program.path, null);
      line.push(`${program.name} sample ${describe(sample)}`);
      samples[k].push(sample.ms);
      for (const [i, s] of stores.entries()) {
        const large = await startRun(program.path, s.file);
        const r = results[k][i];
        r.time.push(large.ms / sample.ms);
        r.ms.push(large.ms);
        // Memory above the sample's, per byte of store.
        r.memory.push((large.memory.rss - sample.memory.rss) / (s.size / 1048576));
        if (large.queries) {
          r.searched.push((large.searched.rss - sample.memory.rss) / (s.size / 1048576));
          r.first.push(large.queries[0] / large.queries[2]);
        }
        line.push(`  ${program.name} ${s.name} ${describe(large)}`);
      }
    }
    console.log(line.join('\n  '));
  }
  const range = (x) => `${x.median.toFixed(2)}x (${x.low.toFixed(2)}-${x.high.toFixed(2)})`;
  for (const [k, program] of programs.entries())
    for (const [i, s] of stores.entries()) {
      const r = results[k][i];
      console.log(
        `${program.name ? `${program.name}: ` : ''}${s.name} (${(s.size / 1e6).toFixed(1)} MB store): ` +
          `start to drawn sidebar / sample median ${range(spread(r.time))}; ` +
          `host memory above the sample's / store ${range(spread(r.memory))}` +
          (r.searched.length
            ? `; after the first queries ${range(spread(r.searched))}, first query / a later one ${range(spread(r.first))}`
            : '') +
          `, ${PAIRS} pairs`,
      );
    }
  if (BEFORE) {
    // The same start, after / before, pair by pair.
    const ratio = (a, b) => range(spread(a.map((x, j) => x / b[j])));
    const parts = [`sample ${ratio(samples[1], samples[0])}`];
    for (const [i, s] of stores.entries())
      parts.push(`${s.name} ${ratio(results[1][i].ms, results[0][i].ms)}`);
    console.log(`start to drawn sidebar, after / before: ${parts.join('; ')}, ${PAIRS} pairs`);
  }
} finally {
  for (const s of stores) rmSync(dirname(s.file), { recursive: true, force: true });
}
