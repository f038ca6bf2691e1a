// Start to a drawn sidebar, large libraries against the sample, in one run:
//   VANDREL_BIN=build/bin/vandrel node tests/bench/startup.mjs [pairs=5] [--big] [--projects=N]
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
// meanwhile by another program): such a start is made again on another port.
async function startRun(storeFile) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await timedStart(storeFile);
    } catch (e) {
      if (attempt === 3) throw e;
      console.log(`(a start failed: ${e.message}; starting again)`);
    }
  }
}

async function timedStart(storeFile) {
  const dataHome = freshHome(storeFile);
  const port = await freePort();
  const t0 = Date.now();
  const child = spawn(bin, [], {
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
    return { ms: drawn - t0, late, memory };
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
  `(anon ${mb(r.memory.anon)}, file ${mb(r.memory.file)}, peak ${mb(r.memory.peak)})`;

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
  const results = stores.map(() => ({ time: [], memory: [] }));
  for (let pair = 0; pair < PAIRS; pair++) {
    const sample = await startRun(null);
    const line = [`pair ${pair + 1}: sample ${describe(sample)}`];
    for (const [i, s] of stores.entries()) {
      const large = await startRun(s.file);
      results[i].time.push(large.ms / sample.ms);
      // Memory above the sample's, per byte of store.
      results[i].memory.push((large.memory.rss - sample.memory.rss) / (s.size / 1048576));
      line.push(`${s.name} ${describe(large)}`);
    }
    console.log(line.join('\n  '));
  }
  for (const [i, s] of stores.entries()) {
    const t = spread(results[i].time);
    const m = spread(results[i].memory);
    console.log(
      `${s.name} (${(s.size / 1e6).toFixed(1)} MB store): start to drawn sidebar / sample ` +
        `median ${t.median.toFixed(2)}x (${t.low.toFixed(2)}-${t.high.toFixed(2)}); ` +
        `host memory above the sample's / store ${m.median.toFixed(2)}x (${m.low.toFixed(2)}-${m.high.toFixed(2)}), ` +
        `${PAIRS} pairs`,
    );
  }
} finally {
  for (const s of stores) rmSync(dirname(s.file), { recursive: true, force: true });
}
