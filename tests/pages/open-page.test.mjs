import assert from 'node:assert/strict';
import { pathToFileURL } from 'node:url';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser } from './browser.mjs';

const fixture = join(new URL('../fixtures', import.meta.url).pathname, 'tiny-page.html');
let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

test('a page file opens in Chromium and can be read and used', async () => {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(fixture).href);
  assert.equal(await page.title(), 'Sound check');
  assert.equal(await page.locator('[data-vdl="checklist"]').textContent(), 'Sound check');
  await page.getByRole('checkbox').check();
  assert.equal(await page.evaluate(() => document.body.dataset.ticked), 'true');
});
