// Links and pictures of the prose view in the real program: the engine's answers that
// the page relies on, and clicks on internal links and resources.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startApp } from './harness.mjs';

let app;
let page;

async function call(op, args) {
  const r = await app.call('main', op, args);
  assert.ok(r.ok, `${op}: ${JSON.stringify(r.value)}`);
  return r.value;
}

/** The attributes of every img in a rendered tree. */
function images(nodes, out = []) {
  for (const n of nodes) {
    if (!Array.isArray(n)) continue;
    const attrs = n[1] && typeof n[1] === 'object' && !Array.isArray(n[1]) ? n[1] : {};
    if (n[0] === 'img') out.push(attrs);
    images(n.slice(1), out);
  }
  return out;
}

before(async () => {
  app = await startApp();
  page = await app.page('main');
  await page.locator('[data-vdl="meta"]').waitFor();
});
after(async () => {
  await app?.stop();
});

describe('the engine answers the prose view', () => {
  test('pictures get the addresses the window loads, and refused addresses stay unresolved', async () => {
    const drawing = `diagram-${randomUUID()}`;
    const text = [
      '![a|200](images/two%20words.png)',
      `![d](images/${drawing}.svg)`,
      '![w](https://example.org/x.png)',
      '![bad](javascript:alert(1))',
      '![p](data:image/png;base64,AAAA)',
    ].join('\n\n');
    const [tree] = await call('markdown.render', { requests: [{ text, resolve: true, imageVersion: 7 }] });
    const imgs = images(tree);
    const pictures = `asset://localhost${app.dataDir.split('/').map(encodeURIComponent).join('/')}/images`;
    assert.equal(imgs[0]['data-display'], `${pictures}/two%20words.png`);
    assert.equal(imgs[0].width, 200);
    // A drawing shows its dark rendering first, the light one when that fails.
    assert.equal(imgs[1]['data-display'], `${pictures}/${drawing}-dark.svg?v=7`);
    assert.equal(imgs[1]['data-fallback'], `${pictures}/${drawing}.svg?v=7`);
    assert.equal(imgs[1]['data-drawing'], true);
    assert.equal(imgs[2]['data-display'], 'https://example.org/x.png');
    assert.equal(imgs[3].src, undefined);
    assert.equal(imgs[3]['data-display'], undefined, 'a source the policy cleared is not brought back');
    assert.equal(imgs[4]['data-display'], 'data:image/png;base64,AAAA');
    const [plain] = await call('markdown.render', { requests: [{ text }] });
    assert.equal(images(plain)[0]['data-display'], undefined, 'only asked-for trees are resolved');
  });

  test('picture rewrites follow the picture-reference rules', async () => {
    const cases = [
      [
        'resizePicture',
        { text: 'x ![a](images/p.png) y', target: 'images/p.png', width: 320 },
        'x ![a|320](images/p.png) y',
      ],
      [
        'resizePicture',
        { text: '![a|320](<images/my p.png>)', target: 'images/my%20p.png', width: null },
        '![a](<images/my p.png>)',
      ],
      [
        'removePicture',
        { text: '# H\n\n![a](images/p.png)   \n\n\n\nText', target: 'images/p.png' },
        '# H\n\nText',
      ],
      ['removePicture', { text: 'no pictures here ', target: 'images/p.png' }, 'no pictures here '],
    ];
    for (const [op, args, expected] of cases) {
      assert.equal(await call(`markdown.${op}`, args), expected, `${op} ${JSON.stringify(args)}`);
    }
  });

  test('link decisions', async () => {
    const cases = [
      [{ target: 'vdl:doc/abc' }, { action: 'internal', item: { kind: 'doc', id: 'abc' } }],
      [{ target: 'https://example.org' }, { action: 'url', target: 'https://example.org' }],
      [{ target: 'example.org/page' }, { action: 'url', target: 'https://example.org/page' }],
      [{ target: '/tmp/plan.pdf' }, { action: 'viewer', viewer: 'pdf', target: '/tmp/plan.pdf' }],
      [{ target: '/tmp/notes.txt' }, { action: 'path', target: '/tmp/notes.txt' }],
      [{ target: '  ', kind: 'web', label: 'x' }, { action: 'nothing' }],
      [
        { target: 'd1', kind: 'doc', label: '' },
        { action: 'internal', item: { kind: 'doc', id: 'd1' } },
      ],
    ];
    for (const [args, expected] of cases) {
      const answer = await call('markdown.linkAction', args);
      for (const [key, value] of Object.entries(expected)) {
        assert.deepEqual(answer[key], value, `${JSON.stringify(args)}: ${key}`);
      }
    }
  });
});

describe('on the page', () => {
  let projectId;
  let doc;

  async function show(sections, extra = {}) {
    const { library } = await call('library.load');
    projectId = library.activeProjectId;
    const project = library.projects.find((p) => p.id === projectId);
    doc = project.docs[0];
    const checklist =
      project.checklists.find((c) => library.active?.kind === 'checklist' && c.id === library.active.id) ??
      project.checklists[0];
    await call('library.apply', {
      op: 'updateChecklist',
      projectId,
      checklist: { ...checklist, ...extra, sections },
    });
    await page.reload();
    await page.locator('[data-vdl="meta"]').waitFor();
  }

  async function activeItem() {
    const until = Date.now() + 5000;
    for (;;) {
      const { library } = await call('library.load');
      if (library.active?.kind === 'doc' || Date.now() > until) return library.active;
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  test('an internal link in an explanation opens its item', async () => {
    const { library } = await call('library.load');
    const d = library.projects.find((p) => p.id === library.activeProjectId).docs[0];
    const id = randomUUID();
    await show([
      {
        id: randomUUID(),
        name: '',
        collapsed: false,
        tasks: [{ id, title: 'Read', details: `See [the wiring](vdl:doc/${d.id}).`, resources: [] }],
      },
    ]);
    const row = page.locator(`[data-vdl="step"][data-id="${id}"]`);
    await row.locator('.vdl-step-title').click();
    await row.getByRole('link', { name: 'the wiring' }).click();
    assert.deepEqual(await activeItem(), { kind: 'doc', id: d.id });
    await call('library.apply', { op: 'select', item: { kind: 'checklist', id: library.active.id } });
  });

  test('a doc resource is labelled by its doc and opens it', async () => {
    const id = randomUUID();
    await show([
      {
        id: randomUUID(),
        name: '',
        collapsed: false,
        tasks: [
          {
            id,
            title: 'Read',
            details: '',
            resources: [{ id: randomUUID(), label: '', kind: 'doc', target: 'x' }],
          },
        ],
      },
    ]);
    const entry = page.locator(
      `[data-vdl="step"][data-id="${id}"] [data-vdl="step-footer"] [data-vdl="resources"] button`,
    );
    assert.equal((await entry.textContent()).trim(), '(missing doc)· doc');
    await show([
      {
        id: randomUUID(),
        name: '',
        collapsed: false,
        tasks: [
          {
            id,
            title: 'Read',
            details: '',
            resources: [{ id: randomUUID(), label: '', kind: 'doc', target: doc.id }],
          },
        ],
      },
    ]);
    assert.equal(await entry.getAttribute('title'), 'Open doc');
    assert.equal((await entry.textContent()).trim(), `${doc.name}· doc`);
    await entry.click();
    assert.deepEqual(await activeItem(), { kind: 'doc', id: doc.id });
  });

  test('a drawing whose dark rendering is missing shows its light one', async () => {
    const drawing = `diagram-${randomUUID()}`;
    mkdirSync(join(app.dataDir, 'images'), { recursive: true });
    writeFileSync(
      join(app.dataDir, 'images', `${drawing}.svg`),
      '<svg xmlns="http://www.w3.org/2000/svg" width="90" height="40"><rect width="90" height="40" fill="#888"/></svg>',
    );
    const { library } = await call('library.load');
    const project = library.projects.find((p) => p.id === library.activeProjectId);
    await call('library.apply', { op: 'select', item: { kind: 'checklist', id: project.checklists[0].id } });
    await show([], { description: `![Plan](images/${drawing}.svg)` });
    const img = page.locator('.vdl-description img[alt="Plan"]');
    await img.waitFor();
    const until = Date.now() + 5000;
    while (!(await img.evaluate((i) => i.complete && i.naturalWidth > 0 && !i.src.includes('-dark')))) {
      assert.ok(Date.now() < until, 'the light rendering loads');
      await new Promise((r) => setTimeout(r, 50));
    }
    assert.ok((await img.getAttribute('src')).endsWith(`${drawing}.svg?v=0`));
  });
});
