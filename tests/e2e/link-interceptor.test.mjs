// The link interceptor every page gets: outside links meant for a new window go to the
// system's browser or mail program (recorded through the opener log here).
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startApp } from './harness.mjs';

const log = join(mkdtempSync(join(tmpdir(), 'vandrel-opener-')), 'opened.log');
let app;
let page;
before(async () => {
  app = await startApp({ env: { VANDREL_OPENER_LOG: log } });
  page = await app.page('main');
});
after(async () => {
  await app?.stop();
});

const opened = () => (existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean) : []);

// Puts a link into the page, clicks it as described, and reports what the page saw.
async function clickLink({ href, target, button = 'left', modifiers = [], pagePrevents = false }) {
  await page.evaluate(
    ({ href, target, pagePrevents }) => {
      document.getElementById('probe')?.remove();
      const a = document.createElement('a');
      a.id = 'probe';
      a.textContent = 'probe link';
      a.href = href;
      if (target) a.target = target;
      a.style.cssText = 'position:fixed;left:10px;top:700px;z-index:99;background:#fff;padding:4px';
      if (pagePrevents) a.addEventListener('click', (e) => e.preventDefault());
      window.__navigated = false;
      document.body.appendChild(a);
    },
    { href, target, pagePrevents },
  );
  const before = opened().length;
  await page.locator('#probe').click({ button, modifiers });
  await page.waitForTimeout(300);
  return opened().slice(before);
}

test('cases of the link interceptor', async () => {
  const cases = [
    {
      name: 'target _blank https opens the browser',
      link: { href: 'https://example.org/a', target: '_blank' },
      expect: ['https://example.org/a'],
    },
    {
      name: 'mailto with _blank opens the mail program',
      link: { href: 'mailto:team@example.org', target: '_blank' },
      expect: ['mailto:team@example.org'],
    },
    {
      name: 'middle button does nothing through the interceptor',
      link: { href: 'https://example.org/b', target: '_blank', button: 'middle' },
      expect: [],
    },
    {
      name: 'Ctrl held opens a link without target',
      link: { href: 'https://example.org/c', modifiers: ['Control'] },
      expect: ['https://example.org/c'],
    },
    {
      name: 'Alt held is left alone',
      link: { href: 'https://example.org/d', target: '_blank', modifiers: ['Alt'] },
      expect: [],
    },
    {
      name: 'a click the page handled is left alone',
      link: { href: 'https://example.org/e', target: '_blank', pagePrevents: true },
      expect: [],
    },
    {
      name: 'a vdl: link is not touched',
      link: { href: 'vdl:checklist/123', target: '_blank', pagePrevents: true },
      expect: [],
    },
    {
      name: 'a file: link is not opened',
      link: { href: 'file:///etc/passwd', target: '_blank', pagePrevents: true },
      expect: [],
    },
  ];
  for (const c of cases) {
    assert.deepEqual(await clickLink(c.link), c.expect, c.name);
  }
  // The interface itself is still there: nothing navigated the window away.
  assert.equal(new URL(page.url()).protocol, 'app:');
});
