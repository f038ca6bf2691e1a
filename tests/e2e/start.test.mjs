import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { after, before, test } from 'node:test';
import { startApp } from './harness.mjs';

let app;
before(async () => {
  app = await startApp();
});
after(async () => {
  await app?.stop();
});

test('the main window shows the interface, titled Vandrel, 1040 × 760', async () => {
  const page = await app.page('main');
  await page.waitForSelector('.vdl-sidebar');
  assert.equal(await page.title(), 'Vandrel');
  const size = await page.evaluate(() => [window.innerWidth, window.innerHeight]);
  assert.deepEqual(size, [1040, 760]);
  assert.ok(existsSync(app.dataDir), 'the data folder is created');
});

test('the interface calls the host over the bridge and shows the library', async () => {
  const page = await app.page('main');
  const answer = await app.call('main', 'app.info');
  assert.ok(answer.ok);
  assert.equal(
    `${answer.value.name} ${answer.value.version} in window ${answer.value.label}`,
    'Vandrel 0.16.2 in window main',
  );
  await page.locator('.vdl-brand-name', { hasText: 'Vandrel' }).waitFor();
  const shot = await app.screenshot(page, 'start-main-window');
  assert.ok(existsSync(shot));
});

test('platform information is there before the page runs', async () => {
  const page = await app.page('main');
  const os = await page.evaluate(() => window.__vandrel.os);
  assert.equal(os.platform, 'linux');
  assert.ok(os.arch.length > 0);
});
