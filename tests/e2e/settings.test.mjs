// The settings panel and the display preferences on the real program.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startApp } from './harness.mjs';

let app;
let page;
before(async () => {
  app = await startApp();
  page = await app.page('main');
  await page.locator('.vdl-sidebar').waitFor();
});
after(async () => {
  await app?.stop();
});

async function openSettings(p = page) {
  await p.getByRole('button', { name: 'Settings', exact: true }).click();
  const panel = p.getByRole('dialog', { name: 'Settings' });
  await panel.waitFor();
  return panel;
}
const row = (panel, label) =>
  panel.locator('.vdl-setting', { has: panel.page().locator('.vdl-setting-label', { hasText: label }) });
const pressed = (locator) =>
  locator.evaluateAll((bs) => bs.map((b) => `${b.textContent}:${b.getAttribute('aria-pressed')}`));
const stored = (p = page) => p.evaluate(() => JSON.parse(localStorage.getItem('vandrel:settings') ?? 'null'));

test('the panel shows every group and row; choices take effect at once', async () => {
  const panel = await openSettings();
  assert.deepEqual(await panel.locator('h3').allTextContents(), [
    'Appearance',
    'Reading',
    'Editing',
    'Help',
    'Data',
  ]);
  assert.deepEqual(await panel.locator('.vdl-setting-label').allTextContents(), [
    'Text size',
    'Reading width',
    'Diagram canvas',
    'Show images',
    'Open steps with their explanation showing',
    'The editor opens',
    'Show tips',
    'Tell me when a new version is out',
    'Where everything is kept',
  ]);
  assert.deepEqual(await pressed(row(panel, 'Text size').locator('.vdl-choice')), [
    '90%:false',
    '100%:true',
    '110%:false',
    '125%:false',
    '140%:false',
  ]);
  assert.match(
    await row(panel, 'Show tips').locator('.vdl-setting-hint').textContent(),
    /"Got it" retires one for good\.$/,
  );
  // The data folder's path is shown and can be opened.
  const path = await row(panel, 'Where everything is kept').locator('code').textContent();
  assert.equal(path, app.dataDir);
  assert.equal(await panel.getByRole('button', { name: 'Open folder' }).isEnabled(), true);
  await app.screenshot(page, 'settings-panel');

  await row(panel, 'Reading width').getByRole('button', { name: 'Widest' }).click();
  assert.equal(
    await page.evaluate(() =>
      getComputedStyle(document.documentElement).getPropertyValue('--reading-max').trim(),
    ),
    '1400px',
  );
  await row(panel, 'Diagram canvas').getByRole('button', { name: 'Follow system' }).click();
  await panel.getByRole('switch', { name: 'Open steps with their explanation showing' }).check();
  assert.deepEqual(await stored(), {
    pictures: true,
    stepsOpen: true,
    editorSource: false,
    readingWidth: 1400,
    diagramTheme: 'system',
    hints: true,
    checkUpdates: true,
  });
  await page.keyboard.press('Escape');
  await panel.waitFor({ state: 'detached' });
});

test('a zoom of 0.8 adds a chosen 80% button; "Reset to defaults" keeps the zoom', async () => {
  await page.evaluate(() => localStorage.setItem('vandrel:zoom', '0.8'));
  await page.reload();
  await page.locator('.vdl-sidebar').waitFor();
  const panel = await openSettings();
  assert.deepEqual(await pressed(row(panel, 'Text size').locator('.vdl-choice')), [
    '90%:false',
    '100%:false',
    '110%:false',
    '125%:false',
    '140%:false',
    '80%:true',
  ]);
  await panel.getByRole('button', { name: 'Reset to defaults' }).click();
  assert.equal(await page.evaluate(() => localStorage.getItem('vandrel:zoom')), '0.8');
  assert.equal((await stored()).readingWidth, 900);
  assert.equal((await stored()).stepsOpen, false);
  // A text size button sets the zoom; the extra button goes.
  await row(panel, 'Text size').getByRole('button', { name: '125%' }).click();
  assert.equal(await page.evaluate(() => localStorage.getItem('vandrel:zoom')), '1.25');
  assert.equal(await row(panel, 'Text size').locator('.vdl-choice').count(), 5);
  await panel.getByRole('button', { name: 'Done' }).click();
  await panel.waitFor({ state: 'detached' });
});

test('the View menu zoom event and Ctrl+Shift with "+" step the zoom', async () => {
  const zoom = () => page.evaluate(() => localStorage.getItem('vandrel:zoom'));
  for (const [how, want] of [
    ['in', '1.4'],
    ['out', '1.25'],
    ['reset', '1'],
  ]) {
    await app.call('main', 'events.emitTo', { label: 'main', event: 'zoom', payload: how });
    await page.waitForFunction((w) => localStorage.getItem('vandrel:zoom') === w, want);
  }
  await page.locator('.vdl-page-area').click();
  await page.keyboard.press('Control+Shift+Equal');
  await page.waitForFunction(() => localStorage.getItem('vandrel:zoom') === '1.1');
  assert.equal(await zoom(), '1.1');
  await app.call('main', 'events.emitTo', { label: 'main', event: 'zoom', payload: 'reset' });
  await page.waitForFunction(() => localStorage.getItem('vandrel:zoom') === '1');
});

test('the host settings event opens the panel; Escape and a click outside close it', async () => {
  await app.call('main', 'events.emitTo', { label: 'main', event: 'settings', payload: null });
  const panel = page.getByRole('dialog', { name: 'Settings' });
  await panel.waitFor();
  await page.mouse.click(4, 4);
  await panel.waitFor({ state: 'detached' });
});

test('turning "Show images" off reaches another window at once', async () => {
  const created = await app.call('main', 'windows.create', {
    label: 'popout-test',
    url: 'index.html?popout=popout-test',
    title: 'Other window',
    width: 700,
    height: 700,
  });
  assert.ok(created.ok, JSON.stringify(created.value));
  const other = await app.page('popout-test');
  const otherPanel = other.getByRole('dialog', { name: 'Settings' });
  // The new window hears events once its interface has started listening, which may be
  // after its page exists: ask again until it has.
  for (let i = 0; i < 30 && !(await otherPanel.isVisible()); i++) {
    await app.call('main', 'events.emitTo', { label: 'popout-test', event: 'settings', payload: null });
    await otherPanel.waitFor({ timeout: 1000 }).catch(() => {});
  }
  await otherPanel.waitFor();
  const otherSwitch = otherPanel.getByRole('switch', { name: 'Show images' });
  assert.equal(await otherSwitch.isChecked(), true);

  const panel = await openSettings();
  await panel.getByRole('switch', { name: 'Show images' }).uncheck();
  await other.waitForFunction(
    () => !document.querySelector('[role="switch"][aria-label="Show images"]').checked,
  );
  assert.equal((await stored(other)).pictures, false);
  await panel.getByRole('switch', { name: 'Show images' }).check();
  await other.waitForFunction(
    () => document.querySelector('[role="switch"][aria-label="Show images"]').checked,
  );
  await page.keyboard.press('Escape');
});
