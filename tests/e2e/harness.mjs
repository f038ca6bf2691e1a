// Starts the real program (offscreen, throw-away data folder) and drives its pages
// with playwright-core over the web engine's remote-debugging port.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';

export const root = resolve(new URL('../..', import.meta.url).pathname);
export const bin = process.env.VANDREL_BIN ?? join(root, 'build/bin/vandrel');
export const artifacts = process.env.VANDREL_ARTIFACTS ?? join(root, 'build/e2e-artifacts');

// Chromium 102 lacks Element.prototype.checkVisibility, which Playwright's injected
// script calls for locator actions.
const CHECK_VISIBILITY = `(() => {
  if (Element.prototype.checkVisibility) return;
  Element.prototype.checkVisibility = function (options) {
    const style = getComputedStyle(this);
    if (!this.isConnected || style.display === 'none') return false;
    for (let e = this.parentElement; e; e = e.parentElement) {
      if (getComputedStyle(e).display === 'none') return false;
    }
    if (options && (options.checkVisibilityCSS || options.visibilityProperty) && style.visibility !== 'visible') return false;
    if (options && (options.checkOpacity || options.opacityProperty) && style.opacity === '0') return false;
    return true;
  };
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

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Installs the polyfill into every execution context of `page`, now and after navigations. */
async function polyfillPage(page) {
  const session = await page.context().newCDPSession(page);
  session.on('Runtime.executionContextCreated', ({ context }) => {
    session.send('Runtime.evaluate', { expression: CHECK_VISIBILITY, contextId: context.id }).catch(() => {});
  });
  await session.send('Runtime.enable');
  await page.evaluate(CHECK_VISIBILITY).catch(() => {});
  return session;
}

/**
 * Starts the program. Options: `dataHome` (an XDG_DATA_HOME to reuse, e.g. across a
 * restart), `env` (more variables), `program` (another copy of the program). Returns { app, browser, page(label), ... }.
 */
export async function startApp(options = {}) {
  const dataHome = options.dataHome ?? mkdtempSync(join(tmpdir(), 'vandrel-e2e-'));
  const port = await freePort();
  const stderr = [];
  const stdout = [];
  const child = spawn(options.program ?? bin, [], {
    env: {
      ...process.env,
      QT_QPA_PLATFORM: 'offscreen',
      XDG_DATA_HOME: dataHome,
      XDG_RUNTIME_DIR: dataHome,
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
      ...(options.env ?? {}),
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  child.stdout.on('data', (d) => stdout.push(d.toString()));
  child.stderr.on('data', (d) => stderr.push(d.toString()));
  const exited = new Promise((r) => child.on('exit', (code, signal) => r({ code, signal })));

  const endpoint = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + 30000;
  let browser;
  while (!browser) {
    if (child.exitCode !== null) throw new Error(`the program ended at start:\n${stderr.join('')}`);
    try {
      const list = await (await fetch(`${endpoint}/json/list`)).json();
      if (list.some((t) => t.url.startsWith('app://'))) {
        browser = await chromium.connectOverCDP(endpoint, { noDefaults: true });
      }
    } catch {
      /* not listening yet */
    }
    if (!browser) {
      if (Date.now() > deadline) throw new Error(`no debugging endpoint:\n${stderr.join('')}`);
      await sleep(150);
    }
  }

  const polyfilled = new WeakSet();
  const app = {
    child,
    browser,
    dataHome,
    dataDir: join(dataHome, 'com.quillfen.vandrel'),
    exited,
    stderr: () => stderr.join(''),
    stdout: () => stdout.join(''),
    pages() {
      return browser.contexts().flatMap((c) => c.pages());
    },
    /** The page of the window with `label` ("main" by default), once its bridge is ready. */
    async page(label = 'main', timeout = 20000) {
      const until = Date.now() + timeout;
      for (;;) {
        for (const p of app.pages()) {
          const l = await p.evaluate(() => window.__vandrel?.label).catch(() => undefined);
          if (l === label) {
            if (!polyfilled.has(p)) {
              polyfilled.add(p);
              await polyfillPage(p);
              p.on('framenavigated', (f) => {
                if (f === p.mainFrame()) p.evaluate(CHECK_VISIBILITY).catch(() => {});
              });
            }
            return p;
          }
        }
        if (Date.now() > until) throw new Error(`no window labelled ${label}`);
        await sleep(100);
      }
    },
    /** Calls a host operation from a window's page, as the interface would. */
    async call(label, op, args) {
      const p = await app.page(label);
      return p.evaluate(
        async ([op, args]) => {
          const b = await window.__vandrel.bridge;
          return new Promise((resolveCall) => {
            const id = Math.floor(Math.random() * 1e9);
            const handler = (rid, ok, payload) => {
              if (rid !== id) return;
              b.reply.disconnect(handler);
              resolveCall({ ok, value: payload ? JSON.parse(payload) : null });
            };
            b.reply.connect(handler);
            b.call(id, op, JSON.stringify(args ?? null));
          });
        },
        [op, args],
      );
    },
    async screenshot(page, name) {
      mkdirSync(artifacts, { recursive: true });
      const path = join(artifacts, `${name}.png`);
      await page.screenshot({ path });
      return path;
    },
    /** Ends the program if it is still running and removes a data folder this call made. */
    async stop({ keepData = false } = {}) {
      await browser.close().catch(() => {});
      if (child.exitCode === null && child.signalCode === null) {
        child.kill('SIGTERM');
        const done = await Promise.race([exited, sleep(8000).then(() => null)]);
        if (!done) child.kill('SIGKILL');
        await exited;
      }
      if (!keepData && !options.dataHome) rmSync(dataHome, { recursive: true, force: true });
    },
  };
  return app;
}

/** The ids of the processes below `pid` (the web engine's helpers), read from /proc. */
function descendants(pid) {
  const parentOf = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      // "pid (comm) state ppid …": comm may hold spaces and parentheses.
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parentOf.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      /* gone meanwhile */
    }
  }
  const found = [];
  const wanted = new Set([pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [child, parent] of parentOf) {
      if (wanted.has(parent) && !wanted.has(child)) {
        wanted.add(child);
        found.push(child);
        grew = true;
      }
    }
  }
  return found;
}

/**
 * Kills the program with SIGKILL (no quit, no save) and waits until it and its web
 * engine helpers are gone, so the data folder can be reused or copied at once. Call
 * `app.stop()` afterwards as usual.
 */
export async function killApp(app) {
  const helpers = descendants(app.child.pid);
  app.child.kill('SIGKILL');
  await app.exited;
  await app.browser.close().catch(() => {});
  // The helpers end on their own once their parent is gone; the stragglers are ended.
  const until = Date.now() + 5000;
  const alive = (pid) => {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      return stat[stat.lastIndexOf(')') + 2] !== 'Z';
    } catch {
      return false;
    }
  };
  for (const pid of helpers) {
    while (alive(pid)) {
      if (Date.now() > until) {
        try {
          process.kill(pid, 'SIGKILL');
        } catch {
          /* already gone */
        }
      }
      await sleep(20);
    }
  }
}
