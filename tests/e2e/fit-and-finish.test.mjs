// How the main window and the checklist page look and measure: reading widths,
// colours and contrast, fonts, the sidebar's footer, and a screenshot set to check by eye.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startApp } from './harness.mjs';

const longWord = 'x'.repeat(50000);
const details = 'Set the chairs in rows of ten with an aisle down the middle. '.repeat(40);
const project = {
  id: 'p1',
  name: 'Spring fair',
  checklists: [
    {
      id: 'c1',
      name: 'Set up the hall',
      description: 'Everything the hall needs before the doors open. '.repeat(30),
      resources: [
        { id: 'r1', label: 'Contacts', kind: 'doc', target: 'd1' },
        { id: 'r2', label: 'Pack down', kind: 'checklist', target: 'c2' },
        { id: 'r3', label: 'Venue site', kind: 'web', target: 'https://example.org' },
      ],
      sections: [
        {
          id: 's1',
          name: '',
          collapsed: false,
          tasks: [
            { id: 't1', title: 'Chairs out', details, resources: [] },
            { id: 't2', title: 'Tables', details, resources: [] },
            { id: 't3', title: longWord, details: '', resources: [] },
          ],
        },
      ],
    },
    { id: 'c2', name: `Pack down ${longWord}`, description: '', resources: [], sections: [] },
  ],
  docs: [{ id: 'd1', name: 'Contacts', body: 'Call **Ana**.', resources: [] }],
  files: [],
  diagrams: [],
  runs: [{ id: 'run1', checklistId: 'c1', done: ['t2'], startedAt: '2026-01-01T00:00:00.000Z' }],
  archive: [
    {
      kind: 'doc',
      deletedAt: new Date().toISOString(),
      item: { id: 'd9', name: 'Old notes', body: '', resources: [] },
    },
  ],
};

let app;
let page;
before(async () => {
  const dataHome = mkdtempSync(join(tmpdir(), 'vandrel-e2e-'));
  const dataDir = join(dataHome, 'com.quillfen.vandrel');
  mkdirSync(dataDir, { recursive: true });
  writeFileSync(
    join(dataDir, 'vandrel.json'),
    JSON.stringify({
      meta: { projectIds: ['p1'], activeProjectId: 'p1', active: { kind: 'checklist', id: 'c1' } },
      'project:p1': { project },
    }),
  );
  app = await startApp({ dataHome });
  page = await app.page('main');
  await page.waitForSelector('[data-vdl="step"]', { timeout: 20000 });
});
after(async () => {
  await app?.stop();
});

const shot = (name) => app.screenshot(page, `fit-${name}`);

async function setReadingWidth(width) {
  const label = { 740: 'Narrow', 900: 'Medium', 1100: 'Wide', 1400: 'Widest' }[width];
  await app.call('main', 'events.emitTo', { label: 'main', event: 'settings' });
  await page.waitForSelector('[role="dialog"]');
  await page.evaluate((l) => {
    const button = [...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent === l);
    button.click();
  }, label);
  await page.waitForFunction(
    (w) => getComputedStyle(document.documentElement).getPropertyValue('--reading-max').trim() === `${w}px`,
    width,
  );
  await page.keyboard.press('Escape');
  await page.waitForSelector('[role="dialog"]', { state: 'detached' });
}

async function openSteps() {
  await page.evaluate(() => {
    for (const d of document.querySelectorAll('[data-vdl="step"] details')) d.open = true;
  });
}

test('the description and the step explanations keep to the reading width', async () => {
  await page.setViewportSize({ width: 1600, height: 1000 });
  await openSteps();
  const rem = 16.5;
  for (const width of [740, 900, 1100, 1400]) {
    await setReadingWidth(width);
    const measured = await page.evaluate(() => ({
      description: document.querySelector('.vdl-description')?.getBoundingClientRect().width,
      body: document.querySelector('[data-vdl="step-body"]')?.getBoundingClientRect().width,
    }));
    assert.ok(
      measured.description <= width + 3.15 * rem + 0.5,
      `description ${measured.description} at ${width}`,
    );
    assert.ok(measured.body <= width + 3.1 * rem + 0.5, `explanation ${measured.body} at ${width}`);
    if (width === 740) {
      assert.ok(measured.description > 700, 'the description still uses the width it has');
      await shot('reading-narrow-1600x1000');
    }
  }
  await setReadingWidth(900);
});

function contrast(fg, bg) {
  const lum = (rgb) => {
    const [r, g, b] = rgb
      .match(/\d+(\.\d+)?/g)
      .slice(0, 3)
      .map((v) => {
        const c = Number(v) / 255;
        return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [a, b] = [lum(fg), lum(bg)].sort((x, y) => y - x);
  return (a + 0.05) / (b + 0.05);
}

test('faint text people read has at least 4.5:1; internal links have the internal-link colour', async () => {
  const styles = await page.evaluate(() => {
    const css = (sel, prop = 'color') => {
      const el = document.querySelector(sel);
      return el ? getComputedStyle(el)[prop] : null;
    };
    const root = getComputedStyle(document.documentElement);
    return {
      page: css('body', 'backgroundColor'),
      panel: root.getPropertyValue('--panel').trim(),
      stepNumber: css('[data-vdl="step"]:not([data-done]) .vdl-step-face'),
      emptyText: css('.vdl-sidebar .vdl-empty-text'),
      faint: root.getPropertyValue('--faint').trim(),
      go: root.getPropertyValue('--go').trim(),
      internal: [...document.querySelectorAll('.vdl-resource-internal')].map(
        (e) => getComputedStyle(e).color,
      ),
      web: css('.vdl-resource:not(.vdl-resource-internal)'),
    };
  });
  const hex = (h) => `rgb(${[1, 3, 5].map((i) => parseInt(h.slice(i, i + 2), 16)).join(', ')})`;
  for (const [what, colour] of [
    ['step number', styles.stepNumber],
    ['empty list text', styles.emptyText],
  ]) {
    assert.ok(colour, what);
    assert.ok(contrast(colour, styles.page) >= 4.5, `${what} ${colour} on ${styles.page}`);
  }
  assert.ok(contrast(hex(styles.faint), hex(styles.panel)) >= 4.5, `faint on panels`);
  assert.equal(styles.internal.length, 2);
  for (const c of styles.internal) assert.equal(c, hex(styles.go));
  assert.notEqual(styles.web, hex(styles.go));
});

test('Barlow Condensed is loaded at 500, 600 and 700 and at no other weight', async () => {
  const faces = await page.evaluate(async () => {
    await document.fonts.ready;
    await document.fonts.load('700 20px "Barlow Condensed"');
    return [...document.fonts]
      .filter((f) => f.family.replace(/"/g, '') === 'Barlow Condensed')
      .map((f) => ({ weight: f.weight, style: f.style, status: f.status }));
  });
  const weights = new Set(faces.map((f) => f.weight));
  assert.deepEqual([...weights].sort(), ['500', '600', '700']);
  assert.ok(faces.some((f) => f.weight === '700' && f.status === 'loaded'));
  const titleWeight = await page.evaluate(
    () => getComputedStyle(document.querySelector('[data-vdl="title"]')).fontWeight,
  );
  assert.equal(titleWeight, '700');
});

test('the footer shows its texts whole at 260 px with the Recently deleted badge', async () => {
  await page.setViewportSize({ width: 1040, height: 760 });
  const foot = await page.evaluate(() => {
    const sidebar = document.querySelector('.vdl-sidebar').getBoundingClientRect().width;
    const badge = document.querySelector('.vdl-sidebar-foot .vdl-badge')?.textContent;
    const texts = [
      ...document.querySelectorAll('.vdl-sidebar-foot .vdl-foot-button span:not(.vdl-badge)'),
    ].map((s) => ({ text: s.textContent, cut: s.scrollWidth > s.clientWidth + 0.5 }));
    return { sidebar, badge, texts };
  });
  assert.equal(Math.round(foot.sidebar), 260);
  assert.equal(foot.badge, '1');
  assert.deepEqual(
    foot.texts.map((t) => t.text),
    ['Recently deleted', 'About & licences'],
  );
  for (const t of foot.texts) assert.equal(t.cut, false, JSON.stringify(foot));
});

test('long unbroken names stay inside their rows and the page', async () => {
  const sizes = await page.evaluate(() => {
    const row = [
      ...document.querySelectorAll('.vdl-sidebar [data-section="Checklists"] .vdl-section-body *'),
    ].find((e) => e.children.length === 0 && e.textContent.startsWith('Pack down'));
    const title = [...document.querySelectorAll('.vdl-step-title')].find((e) => e.textContent.length > 1000);
    const area = document.querySelector('.vdl-page-area').getBoundingClientRect();
    return {
      sidebar: document.querySelector('.vdl-sidebar').getBoundingClientRect().right,
      row: row?.getBoundingClientRect().right,
      titleRight: title?.getBoundingClientRect().right,
      titleHeight: title?.getBoundingClientRect().height,
      area: area.right,
      pageScrollsSideways:
        document.querySelector('.vdl-page-area').scrollWidth >
        document.querySelector('.vdl-page-area').clientWidth,
    };
  });
  assert.ok(sizes.row <= sizes.sidebar, `sidebar row ${sizes.row} > ${sizes.sidebar}`);
  assert.ok(sizes.titleRight <= sizes.area, `step title ${sizes.titleRight} > ${sizes.area}`);
  assert.ok(sizes.titleHeight < 400, `step title ${sizes.titleHeight} px high`);
  assert.equal(sizes.pageScrollsSideways, false);
});

test('screenshots: sizes, zooms, settings and the badge', async () => {
  for (const [w, h] of [
    [720, 520],
    [1040, 760],
    [1600, 1000],
  ]) {
    await page.setViewportSize({ width: w, height: h });
    await shot(`main-${w}x${h}`);
  }
  await page.setViewportSize({ width: 1040, height: 760 });
  for (const factor of [0.7, 1.5]) {
    await app.call('main', 'webview.zoom', { factor });
    await page.waitForTimeout(300);
    await shot(`zoom-${Math.round(factor * 100)}`);
  }
  await app.call('main', 'webview.zoom', { factor: 1 });
  await page.evaluate(() => document.querySelector('.vdl-page-area').scrollTo(0, 420));
  await shot('scrolled-pinned-head');
  await app.call('main', 'events.emitTo', { label: 'main', event: 'settings' });
  await page.waitForSelector('[role="dialog"]');
  await shot('settings-panel');
  await page.keyboard.press('Escape');
  await page.evaluate(() => document.querySelector('.vdl-sidebar-foot').scrollIntoView());
  await shot('footer-badge');
});
