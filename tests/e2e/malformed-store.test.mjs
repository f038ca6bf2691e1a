// A store with damaged records: the window still shows the library, with what cannot
// be drawn left out, and nothing is logged as a crash.
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { root, startApp } from './harness.mjs';

let app;
before(async () => {
  const dataHome = mkdtempSync(join(tmpdir(), 'vandrel-e2e-'));
  const dataDir = join(dataHome, 'com.quillfen.vandrel');
  mkdirSync(dataDir, { recursive: true });
  copyFileSync(join(root, 'tests/fixtures/malformed-store/vandrel.json'), join(dataDir, 'vandrel.json'));
  app = await startApp({ dataHome });
});
after(async () => {
  await app?.stop();
});

test('null items and a numeric title leave the window usable and the crash log empty', async () => {
  const page = await app.page('main');
  await page.waitForSelector('[data-vdl="step"]', { timeout: 15000 });
  const shown = await page.evaluate(() => ({
    rows: [...document.querySelectorAll('.vdl-sidebar [data-section]')].map((s) => [
      s.getAttribute('data-section'),
      s.querySelector('.vdl-section-body')?.textContent ?? '',
    ]),
    steps: [...document.querySelectorAll('[data-vdl="step"]')].map((s) => s.textContent),
    title: document.querySelector('[data-vdl="title"]')?.textContent,
  }));
  await app.screenshot(page, 'malformed-store');
  const section = (name) => shown.rows.find(([n]) => n === name)?.[1] ?? '';
  assert.match(section('Checklists'), /Set up the hall/);
  assert.match(section('Checklists'), /2026/);
  assert.match(section('Docs'), /Contacts/);
  assert.match(section('Files'), /Site plan\.pdf/);
  assert.equal(shown.title, 'Set up the hall');
  assert.equal(shown.steps.length, 2);
  assert.match(shown.steps[0], /42/);
  assert.match(shown.steps[1], /Chairs out/);
  const crashLog = join(app.dataDir, 'crash.log');
  assert.equal(existsSync(crashLog) ? readFileSync(crashLog, 'utf8') : '', '');
});
