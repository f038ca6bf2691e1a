// A library whose every field tries to run script, exported and opened in Chromium:
// nothing of it may execute. A page-level hook counts every call of __pwn().
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser } from './browser.mjs';
import { exportPage, newDataFolder } from './export-fixture.mjs';

const payloads = [
  '</script><script>__pwn()</script>',
  '"><img src=x onerror=__pwn()>',
  "'><svg onload=__pwn()>",
  '<a href="javascript:__pwn()">raw</a>',
  'line\u2028sep\u2029 </SCRIPT ><script>__pwn()</script>',
];
const markdown = [
  ...payloads,
  '[click](javascript:__pwn())',
  '[case](JaVaScRiPt:__pwn())',
  '![pic](javascript:__pwn())',
  '[html](data:text/html;base64,PHNjcmlwdD5fX3B3bigpPC9zY3JpcHQ+)',
  '[svg](data:image/svg+xml;base64,PHN2ZyBvbmxvYWQ9X19wd24oKT48L3N2Zz4=)',
  '[vb](vbscript:__pwn())',
  '# </script><script>__pwn()</script>',
  '```\n</script><script>__pwn()</script>\n```',
].join('\n\n');

function hostileLibrary() {
  let n = 0;
  const p = () => payloads[n++ % payloads.length];
  const resources = () => [
    { id: p(), label: p(), kind: 'web', target: 'javascript:__pwn()' },
    { id: p(), label: p(), kind: 'file', target: p(), data: 'data:text/html,<script>__pwn()</script>' },
    { id: p(), label: '', kind: 'doc', target: p() },
    { id: p(), label: p(), kind: 'checklist', target: 'c"x' },
  ];
  const checklist = (id) => ({
    id,
    name: p(),
    description: markdown,
    resources: resources(),
    sections: [
      { id: p(), name: p(), tasks: [{ id: p(), title: p(), details: markdown, resources: resources() }] },
      { id: p(), name: p(), collapsed: true, tasks: [{ id: p(), title: p(), details: p() }] },
    ],
  });
  return {
    projects: [
      {
        id: 'p',
        name: p(),
        checklists: [checklist('c1'), checklist('c"x')],
        docs: [
          {
            id: 'd1',
            name: p(),
            body: `${markdown}\n\n# Two\n\n[back](vdl:checklist/c1)`,
            resources: resources(),
          },
        ],
        folders: [p(), p()],
        files: [],
      },
    ],
    activeProjectId: 'p',
  };
}

let browser;
let dir;
let file;
before(async () => {
  browser = await launchBrowser();
  dir = newDataFolder();
  file = join(dir, 'hostile.json');
  writeFileSync(file, JSON.stringify(hostileLibrary()));
});
after(async () => {
  await browser?.close();
});

const pages = [
  ['checklist', ['--checklist', 'c1', '--kicker', payloads[1], '--attachments', 'embed']],
  ['doc', ['--doc', 'd1', '--kicker', payloads[0]]],
  ['project', ['--project', 'p', '--export-id', payloads[2], '--attachments', 'embed']],
  ['linked', ['--linked', 'doc/d1', '--kicker', payloads[3]]],
];

for (const [name, args] of pages) {
  test(`hostile ${name} page: zero script executions`, async () => {
    const url = exportPage(dir, file, args, `hostile-${name}.html`);
    const page = await browser.newPage();
    await page.addInitScript(() => {
      window.__hits = 0;
      window.__pwn = () => {
        window.__hits += 1;
      };
    });
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(url);
    // The page script itself ran.
    assert.equal(
      await page.evaluate(() => document.documentElement.style.getPropertyValue('--pinned-height') !== ''),
      true,
    );
    // Nothing the user's content says may become script: no script-bearing addresses left.
    const bad = await page.evaluate(() =>
      [...document.querySelectorAll('[href], [src]')]
        .map((e) => e.getAttribute('href') ?? e.getAttribute('src'))
        .filter((a) => /^\s*(javascript|vbscript):|^data:(text\/html|image\/svg)/i.test(a)),
    );
    assert.deepEqual(bad, []);
    assert.equal(await page.locator('script').count(), 2); // the page script and the data element
    // Work the page: every button, every checkbox, every in-page link.
    await page.evaluate(() => {
      for (const b of document.querySelectorAll('button, input[type="checkbox"]')) b.click();
      for (const a of document.querySelectorAll('a[href^="#"]')) a.click();
    });
    await page.waitForTimeout(100);
    assert.equal(await page.evaluate(() => window.__hits), 0);
    // The data element still holds the records, every "<" escaped.
    const data = await page.evaluate(() => JSON.parse(document.getElementById('vdl-data').textContent));
    assert.ok(data.name || data.itemKind);
    assert.deepEqual(errors, []);
    await page.close();
  });
}
