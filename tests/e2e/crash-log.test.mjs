import assert from 'node:assert/strict';
import { readFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startApp } from './harness.mjs';

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

const crashLog = () => join(app.dataDir, 'crash.log');

async function waitForLog(predicate) {
  const until = Date.now() + 5000;
  while (Date.now() < until) {
    if (existsSync(crashLog())) {
      const text = readFileSync(crashLog(), 'utf8');
      if (predicate(text)) return text;
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('crash.log never matched');
}

test('two uncaught errors in a row leave only the second in crash.log', async () => {
  const page = await app.page('main');
  await page.evaluate(() => {
    setTimeout(() => {
      throw new Error('first failure');
    });
    setTimeout(() => {
      throw new Error('second failure');
    }, 50);
  });
  const text = await waitForLog((t) => t.includes('second failure'));
  assert.ok(!text.includes('first failure'));
  const [kind, message, stack] = text.split('\n\n');
  assert.equal(kind, 'error');
  assert.equal(message, 'second failure');
  assert.match(stack, /Error: second failure/);
});

test('an unhandled rejection of a plain value is logged with "(no stack)"', async () => {
  const page = await app.page('main');
  await page.evaluate(() => {
    Promise.reject('just a text');
  });
  const text = await waitForLog((t) => t.startsWith('unhandled rejection'));
  assert.equal(text, 'unhandled rejection\n\njust a text\n\n(no stack)');
});
