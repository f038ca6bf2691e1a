// The pinned heads of an exported checklist page, as in the application: the page head,
// below it the head of the section being read, below that the head of the step being
// read. Scrolled a pixel at a time, no rule of a section that has scrolled away shows in a
// sliver under the page head, and the pinning moves nothing on the page.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { near, pageColours, readPng, ruledRows } from '../e2e/png.mjs';
import { launchBrowser } from './browser.mjs';
import { artifacts, exportPage, newDataFolder } from './export-fixture.mjs';

const details = 'Check the list against the delivery note, then sign it. '.repeat(5);
const sectionNames = ['Load-in', 'Stage', 'Sound', 'Front of house', 'Pack down'];
const checklist = {
  id: 'c1',
  name: 'Concert day',
  description: 'Everything the day needs.',
  resources: [],
  sections: sectionNames.map((name, s) => ({
    id: `s${s + 1}`,
    name,
    collapsed: false,
    tasks: Array.from({ length: 4 }, (_, t) => ({
      id: `t${s + 1}-${t + 1}`,
      title: `${name} step ${t + 1}`,
      details,
      resources: [],
    })),
  })),
};

let browser;
let page;
let projectUrl;
before(async () => {
  const dir = newDataFolder();
  const library = join(dir, 'library.json');
  writeFileSync(
    library,
    JSON.stringify({
      projects: [{ id: 'p1', name: 'Summer concert', checklists: [checklist], docs: [], files: [] }],
      activeProjectId: 'p1',
    }),
  );
  mkdirSync(artifacts, { recursive: true });
  browser = await launchBrowser();
  page = await browser.newPage({ viewport: { width: 1100, height: 720 } });
  await page.goto(exportPage(dir, library, ['--checklist', 'c1'], 'pinned.html'));
  await page.locator('[data-vdl="step-body"]').first().waitFor();
  await page.evaluate(() => document.fonts.ready);
  projectUrl = exportPage(dir, library, ['--project', 'p1'], 'pinned-project.html');
});
after(async () => {
  await browser?.close();
});

const openProject = async () => {
  const project = await browser.newPage({ viewport: { width: 1100, height: 720 } });
  await project.goto(projectUrl);
  await project.locator('[data-vdl="step-body"]').first().waitFor();
  await project.evaluate(() => document.fonts.ready);
  return project;
};

const scrollTo = (y, on = page) =>
  on.evaluate((top) => {
    window.scrollTo(0, top);
    return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  }, y);

// Where the pinned heads are: the page head's bottom edge, the section heads' height and
// each section head's offset in the page (where it starts to pin).
const layout = (on = page) =>
  on.evaluate(() => {
    window.scrollTo(0, 0);
    const pinned = document.querySelector('[data-vdl="page-head"]').getBoundingClientRect().bottom;
    const heads = [...document.querySelectorAll('.vdl-section-head')].map((h) => h.getBoundingClientRect());
    const step = document.querySelector('.vdl-step-head').getBoundingClientRect();
    return {
      pinned,
      left: step.left,
      right: step.right,
      headHeight: heads[0].height,
      starts: heads.map((h) => h.top - pinned),
      max: document.documentElement.scrollHeight - window.innerHeight,
    };
  });

// Scrolled a pixel at a time: the faults found on the page.
const scrollFaults = (on) =>
  on.evaluate(() => {
    const pageHead = document.querySelector('[data-vdl="page-head"]');
    const heads = [...document.querySelectorAll('.vdl-section-head')];
    const rows = [...document.querySelectorAll('[data-vdl="step"]')];
    const found = [];
    const max = document.documentElement.scrollHeight - window.innerHeight;
    let pinnedSeen = 0;
    for (let y = 0; y <= max; y++) {
      window.scrollTo(0, y);
      const pinned = pageHead.getBoundingClientRect().bottom;
      heads.forEach((head, i) => {
        const r = head.getBoundingClientRect();
        // The head's 2px rule, if its bottom edge is within a few pixels under the page head.
        if (r.bottom > pinned + 0.5 && r.bottom <= pinned + 6) {
          const hit = document.elementFromPoint((r.left + r.right) / 2, Math.max(r.bottom - 1, pinned + 0.5));
          if (hit?.closest('.vdl-section-head') === head)
            found.push(
              `at ${y}px the rule of section ${i + 1} shows ${(r.bottom - pinned).toFixed(1)}px under the head`,
            );
        }
      });
      // Mid-section (a step's row crossing below the pinned section head), the section
      // head is pinned right under the page head and that step's head right under it.
      const head = heads.find((h) => Math.abs(h.getBoundingClientRect().top - pinned) < 1);
      if (!head) continue;
      const below = head.getBoundingClientRect().bottom;
      const row = rows.find((r) => {
        const b = r.getBoundingClientRect();
        return b.top < below - 2 && b.bottom > below + 80 && r.closest('details') === head.parentElement;
      });
      if (!row) continue;
      pinnedSeen++;
      const top = row.querySelector('.vdl-step-head').getBoundingClientRect().top;
      if (Math.abs(top - below) > 1)
        found.push(`at ${y}px a step head sits at ${top}, the section head ends at ${below}`);
    }
    if (pinnedSeen < 100) found.push(`only ${pinnedSeen} positions with a pinned section and step head`);
    return found;
  });

test('scrolled a pixel at a time, section heads pin under the page head, step heads below them, and no section rule shows in a sliver', async () => {
  assert.deepEqual((await scrollFaults(page)).slice(0, 8), []);
  // The same checklist on a project's page, whose page head is a fraction of a pixel high.
  const project = await openProject();
  assert.deepEqual((await scrollFaults(project)).slice(0, 8), []);
  await project.close();
});

test("under a page head a fraction of a pixel high, no row of the steps' text shows above the pinned section head", async () => {
  const project = await openProject();
  const at = await layout(project);
  assert.notEqual(at.pinned, Math.round(at.pinned), 'the page head ends inside a pixel');
  const { rules, ground } = await pageColours(project);
  const row = Math.floor(at.pinned);
  const faults = [];
  // Mid-section positions, where the steps' text runs under the pinned heads.
  for (let y = Math.round(at.starts[1]) + 60; y < at.starts[2] - 60; y += 7) {
    await scrollTo(y, project);
    const png = readPng(await project.screenshot({ clip: { x: 0, y: row, width: 1100, height: 1 } }));
    let marks = 0;
    for (let x = Math.ceil(at.left); x < at.right; x++)
      if (![ground, ...rules].some((c) => near(png.at(x, 0), c, 10))) marks++;
    if (marks) faults.push(`at ${y}px ${marks} pixels of the rows show in row ${row}`);
  }
  await project.close();
  assert.deepEqual(faults.slice(0, 8), []);
});

test('around each section change, the rows under the page head hold no rule', async () => {
  const at = await layout();
  const { rules } = await pageColours(page);
  const top = Math.ceil(at.pinned);
  const band = Math.ceil(at.headHeight) + 4;
  const faults = [];
  for (const start of at.starts.slice(1)) {
    for (let d = -band; d <= band; d += 2) {
      const y = Math.round(start) + d;
      if (y < 0 || y > at.max) continue;
      await scrollTo(y);
      const png = readPng(await page.screenshot({ clip: { x: 0, y: 0, width: 1100, height: top + 4 } }));
      for (const row of ruledRows(png, [top + 1, top + 2, top + 3], at.left, at.right, rules))
        faults.push(`at ${y}px row ${row - top} under the head is a rule`);
    }
  }
  assert.deepEqual(faults.slice(0, 8), []);
});

test('pinning moves nothing: the page lays out the same with the section heads unpinned', async () => {
  const places = () =>
    page.evaluate(() => {
      window.scrollTo(0, 0);
      return {
        height: document.documentElement.scrollHeight,
        tops: [...document.querySelectorAll('.vdl-section-head, [data-vdl="step"]')].map(
          (e) => e.getBoundingClientRect().top,
        ),
      };
    });
  assert.equal(await page.locator('.vdl-head-pins').count(), checklist.sections.length);
  const pinned = await places();
  await page.evaluate(() => {
    for (const s of document.querySelectorAll('.vdl-head-pins'))
      s.classList.replace('vdl-head-pins', 'vdl-was-pinned');
  });
  const unpinned = await places();
  await page.evaluate(() => {
    for (const s of document.querySelectorAll('.vdl-was-pinned'))
      s.classList.replace('vdl-was-pinned', 'vdl-head-pins');
  });
  assert.equal(unpinned.tops.length, 25);
  assert.deepEqual(pinned, unpinned);
});

test('screenshots: the top of a section, mid-section and between sections', async () => {
  const at = await layout();
  const views = {
    'section-top': at.starts[2] + 1,
    'mid-section': at.starts[2] + 300,
    'between-sections': at.starts[3] - at.headHeight / 2,
    'sections-meet': at.starts[3] - 1,
  };
  for (const [name, y] of Object.entries(views)) {
    await scrollTo(Math.round(y));
    await page.screenshot({ path: join(artifacts, `pages-pinned-${name}.png`) });
  }
});
