// The quit protocol on the real program: the platform's request to end (SIGTERM here,
// like a log-off) goes through the main window's interface first.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { startApp } from './harness.mjs';

async function openPopouts(app, labels) {
  for (const label of labels) {
    const r = await app.call('main', 'windows.create', {
      label,
      url: `index.html?popout=${label}`,
      title: label,
      width: 500,
      height: 400,
    });
    assert.ok(r.ok, JSON.stringify(r.value));
    await app.page(label);
  }
}

// Records host events in the main window's page.
async function recordEvents(app, names) {
  const page = await app.page('main');
  await page.evaluate(async (names) => {
    const b = await window.__vandrel.bridge;
    window.__seen = [];
    b.event.connect((name, payload) => {
      if (names.includes(name)) window.__seen.push([name, JSON.parse(payload)]);
    });
  }, names);
  return page;
}

test('quit with two pop-outs: the main window saves and destroys itself, everything ends with code 0 at once', async () => {
  const app = await startApp();
  try {
    await openPopouts(app, ['popout-a', 'popout-b']);
    const page = await app.page('main');
    // A change made just before quitting is in the store afterwards.
    await page.locator('.vdl-sidebar').waitFor();
    await page.evaluate(() => window.__vdlMain.ops.addProject());
    const started = Date.now();
    app.child.kill('SIGTERM');
    const { code } = await app.exited;
    assert.equal(code, 0);
    assert.ok(Date.now() - started < 4000, `ended after ${Date.now() - started} ms`);
    const store = readFileSync(join(app.dataDir, 'vandrel.json'), 'utf8');
    assert.match(store, /New project/);
  } finally {
    await app.stop();
  }
});

test('a main window that ignores the request is gone about 5 seconds later, with code 0', async () => {
  const app = await startApp();
  try {
    const page = await recordEvents(app, ['app:close-requested']);
    // While the library is still loading a quit is immediate; wait until it is shown.
    await page.locator('.vdl-sidebar').waitFor();
    // The interface answers the request itself; a hung script thread is what ignores it.
    await page.evaluate(() => {
      setTimeout(() => {
        const end = Date.now() + 15000;
        while (Date.now() < end);
      }, 0);
    });
    const started = Date.now();
    app.child.kill('SIGTERM');
    const { code } = await app.exited;
    const took = Date.now() - started;
    assert.equal(code, 0);
    assert.ok(took >= 4500 && took < 9000, `ended after ${took} ms`);
  } finally {
    await app.stop();
  }
});

test('closing a pop-out does not quit, and main hears popout:closed with its label', async () => {
  const app = await startApp();
  try {
    await openPopouts(app, ['popout-a']);
    const page = await recordEvents(app, ['popout:closed']);
    const r = await app.call('main', 'windows.close', { label: 'popout-a' });
    assert.ok(r.ok);
    await page.waitForFunction(() => window.__seen.length > 0);
    assert.deepEqual(await page.evaluate(() => window.__seen), [['popout:closed', 'popout-a']]);
    assert.deepEqual((await app.call('main', 'windows.labels')).value, ['main']);
    assert.equal(app.child.exitCode, null);
  } finally {
    await app.stop();
  }
});
