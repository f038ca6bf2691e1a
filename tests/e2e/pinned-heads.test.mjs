// The pinned heads of a checklist page in the real program: the page head, below it the
// head of the section being read, below that the head of the step being read. Scrolled a
// pixel at a time, no section rule or step grip of what has scrolled away shows just under
// the pinned heads; a step moved into view lands below all of them; a checklist without
// sections pins its step heads right under the page head, as it always did.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startMain, seededHome } from './fixtures.mjs';
import { near, pageColours, readPng, ruledRows } from './png.mjs';

const details = 'Check the list against the delivery note, then sign it. '.repeat(5);
const sectionNames = ['Load-in', 'Stage', 'Sound', 'Front of house', 'Pack down'];
const sections = sectionNames.map((name, s) => ({
  id: `s${s + 1}`,
  name,
  collapsed: false,
  tasks: Array.from({ length: 4 }, (_, t) => ({
    id: `t${s + 1}-${t + 1}`,
    title: `${name} step ${t + 1}`,
    details,
    resources: [],
  })),
}));
const project = {
  id: 'p1',
  name: 'Summer concert',
  checklists: [
    { id: 'c1', name: 'Concert day', description: 'Everything the day needs.', resources: [], sections },
    {
      id: 'c2',
      name: 'Plain list',
      description: '',
      resources: [],
      sections: [
        {
          id: 'u1',
          name: '',
          collapsed: false,
          tasks: sections.flatMap((s) => s.tasks).map((t) => ({ ...t, id: `u${t.id}` })),
        },
      ],
    },
  ],
  docs: [],
  files: [],
  diagrams: [],
  runs: [],
  archive: [],
};

let app;
let page;
before(async () => {
  ({ app, page } = await startMain({
    dataHome: seededHome([project], { kind: 'checklist', id: 'c1' }),
    viewport: { width: 1100, height: 720 },
    ready: '[data-vdl="step"]',
  }));
  // Details shown, so steps are tall and their heads pin while their text scrolls.
  await page.locator('[data-vdl="details-toggle"]').click();
  await page.locator('[data-vdl="step-body"]').first().waitFor();
});
after(async () => {
  await app?.stop();
});

const shot = (name) => app.screenshot(page, `pinned-${name}`);
const scrollTo = (y) =>
  page.evaluate((top) => {
    document.querySelector('.vdl-page-area').scrollTop = top;
    return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  }, y);

// Where the pinned heads are: the page head's bottom edge, the section heads' boxes and
// each section head's offset in the scrolled area (where it starts to pin).
const layout = () =>
  page.evaluate(() => {
    const area = document.querySelector('.vdl-page-area');
    area.scrollTop = 0;
    const page = document.querySelector('[data-vdl="page-head"]').getBoundingClientRect();
    const heads = [...document.querySelectorAll('.vdl-checklist-page .vdl-section-head')].map((h) =>
      h.getBoundingClientRect(),
    );
    const step = document.querySelector('.vdl-step-head').getBoundingClientRect();
    return {
      pinned: page.bottom,
      left: step.left,
      right: step.right,
      headHeight: heads[0].height,
      starts: heads.map((h) => h.top - page.bottom),
      max: area.scrollHeight - area.clientHeight,
    };
  });

test('scrolled a pixel at a time, no section rule shows in a sliver under the pinned heads', async () => {
  const slivers = await page.evaluate(() => {
    const area = document.querySelector('.vdl-page-area');
    const pageHead = document.querySelector('[data-vdl="page-head"]');
    const heads = [...document.querySelectorAll('.vdl-checklist-page .vdl-section-head')];
    const found = [];
    for (let y = 0; y <= area.scrollHeight - area.clientHeight; y++) {
      area.scrollTop = y;
      const pinned = pageHead.getBoundingClientRect().bottom;
      heads.forEach((head, i) => {
        const r = head.getBoundingClientRect();
        // The head's 2px rule, if its bottom edge is within a few pixels under the page head.
        if (r.bottom <= pinned + 0.5 || r.bottom > pinned + 6) return;
        const x = (r.left + r.right) / 2;
        const hit = document.elementFromPoint(x, Math.max(r.bottom - 1, pinned + 0.5));
        if (hit?.closest('.vdl-section-head') === head)
          found.push(
            `at ${y}px the rule of section ${i + 1} shows ${(r.bottom - pinned).toFixed(1)}px under the head`,
          );
      });
    }
    return found;
  });
  assert.deepEqual(slivers.slice(0, 8), []);
});

test('around each section change, the pixels under the pinned heads hold no rule and no grip beside them', async () => {
  const at = await layout();
  const { ground, rules } = await pageColours(page);
  const top = Math.ceil(at.pinned);
  const band = Math.ceil(at.headHeight) + 4;
  const faults = [];
  for (const [i, start] of at.starts.entries()) {
    if (i === 0) continue;
    for (let d = -band; d <= band; d += 2) {
      const y = Math.round(start) + d;
      if (y < 0 || y > at.max) continue;
      await scrollTo(y);
      // The pointer rests in the gutter beside the steps, where a hovered step shows its grip.
      await page.mouse.move(at.left - 14, top + band + 8);
      const pinnedHead = await page.evaluate(() => {
        const pinned = document.querySelector('[data-vdl="page-head"]').getBoundingClientRect().bottom;
        const grip = (h) => h.querySelector('.vdl-grip').getBoundingClientRect();
        for (const h of document.querySelectorAll('.vdl-checklist-page .vdl-section-head')) {
          const r = h.getBoundingClientRect();
          if (Math.abs(r.top - pinned) < 1.5) {
            const g = grip(h);
            return { bottom: r.bottom, grip: { top: g.top, bottom: g.bottom } };
          }
        }
        return null;
      });
      const png = readPng(await page.screenshot({ clip: { x: 0, y: 0, width: 1100, height: top + band } }));
      // The rows just under the page head's border: never a line of rule colour.
      for (const row of ruledRows(png, [top + 1, top + 2, top + 3], at.left, at.right, rules))
        faults.push(`at ${y}px row ${row - top} under the head is a rule`);
      // Beside a fully pinned section head, the gutter shows only the head's own grip.
      if (pinnedHead && pinnedHead.bottom - top >= at.headHeight - 1) {
        let marks = 0;
        for (let row = top + 1; row < pinnedHead.bottom - 1; row++) {
          if (row >= pinnedHead.grip.top - 1 && row <= pinnedHead.grip.bottom + 1) continue;
          for (let x = Math.max(0, Math.floor(at.left) - 28); x < at.left - 2; x++)
            if (!near(png.at(x, row), ground, 10)) marks++;
        }
        if (marks) faults.push(`at ${y}px ${marks} pixels of something show beside the pinned section head`);
      }
    }
  }
  assert.deepEqual(faults.slice(0, 8), []);
});

test('screenshots: the top of a section, mid-section and between sections', async () => {
  const at = await layout();
  const views = {
    'section-top': at.starts[2] + 1,
    'mid-section': at.starts[2] + 300,
    'between-sections': at.starts[3] - at.headHeight / 2,
    'sections-meet': at.starts[3] - 1,
  };
  await page.mouse.move(at.left - 14, at.pinned + at.headHeight + 12);
  for (const [name, y] of Object.entries(views)) {
    await scrollTo(Math.round(y));
    await shot(name);
  }
});

// Where a step's head sits against the pinned heads: its top, where they end, and
// whether a point in the middle of the head hits the step itself.
const headPlace = (row) =>
  row.evaluate((r) => {
    const head = r.querySelector('.vdl-step-head').getBoundingClientRect();
    const sectionHead = r.closest('[data-vdl="section"]').querySelector('.vdl-section-head');
    const pinned = Math.max(
      document.querySelector('[data-vdl="page-head"]').getBoundingClientRect().bottom,
      sectionHead ? sectionHead.getBoundingClientRect().bottom : 0,
    );
    const hit = document.elementFromPoint(head.left + head.width / 2, head.top + head.height / 2);
    return { top: head.top, pinned, mine: r.contains(hit), inView: head.bottom <= window.innerHeight };
  });

test('a step moved with Alt+↑ into the section above lands below all the pinned heads', async () => {
  const at = await layout();
  // The first step of Sound sits just under the pinned heads; moved up, it ends Stage.
  await scrollTo(Math.round(at.starts[2]) + 2);
  const moved = page.locator('[data-vdl="step"][data-id="t3-1"]');
  await moved.locator('[data-vdl="step-check"]').focus();
  await page.keyboard.press('Alt+ArrowUp');
  await page.locator('[data-vdl="section"][data-id="s2"] [data-vdl="step"][data-id="t3-1"]').waitFor();
  await page.waitForTimeout(100);
  const seen = await headPlace(moved);
  await shot('moved-step');
  assert.ok(
    seen.top >= seen.pinned - 1,
    `the step's head at ${seen.top}, the pinned heads end at ${seen.pinned}`,
  );
  assert.ok(seen.mine && seen.inView, JSON.stringify(seen));
});

test('a step whose editor closes while it is scrolled away comes back below the pinned heads', async () => {
  const at = await layout();
  const row = page.locator('[data-vdl="step"][data-id="t4-3"]');
  await row.locator('button[aria-label="Edit step"]').click();
  const editor = row.locator('.cm-content');
  await editor.waitFor();
  await editor.click();
  // Scrolled back to the top of the page, then Escape: the focus returns to the step.
  await scrollTo(0);
  await page.keyboard.press('Escape');
  await editor.waitFor({ state: 'detached' });
  const seen = await (async () => {
    for (let i = 0; i < 40; i++) {
      const s = await headPlace(row);
      if (s.inView && s.top > 0) return s;
      await page.waitForTimeout(50);
    }
    return headPlace(row);
  })();
  await shot('editor-closed');
  assert.ok(
    seen.top >= seen.pinned - 1 && seen.mine && seen.inView,
    JSON.stringify({ ...seen, at: at.pinned }),
  );
});

test('while files are dragged over the window, no attach zone paints over a pinned section head', async () => {
  const at = await layout();
  // Mid-section, so a step's row (and its zone) runs under the pinned section head.
  await scrollTo(Math.round(at.starts[1] + 200));
  const drag = (type) =>
    page.evaluate((type) => {
      const dt = new DataTransfer();
      dt.items.add(new File(['x'], 'plan.pdf'));
      const target = document.elementFromPoint(700, 400) ?? window;
      target.dispatchEvent(
        new DragEvent(type, {
          dataTransfer: dt,
          bubbles: true,
          cancelable: true,
          clientX: 700,
          clientY: 400,
        }),
      );
    }, type);
  await drag('dragover');
  await page.locator('[data-vdl="step"] [data-vdl="attach-zone"]').first().waitFor();
  const covered = await page.evaluate(() => {
    const pinned = document.querySelector('[data-vdl="page-head"]').getBoundingClientRect().bottom;
    const head = [...document.querySelectorAll('.vdl-checklist-page .vdl-section-head')].find(
      (h) => Math.abs(h.getBoundingClientRect().top - pinned) < 1.5,
    );
    const r = head.getBoundingClientRect();
    const zoneUnder = [...document.querySelectorAll('[data-vdl="attach-zone"]')].some((z) => {
      const b = z.getBoundingClientRect();
      return b.top < r.bottom && b.bottom > r.top;
    });
    const hits = [0.2, 0.5, 0.8].map((f) =>
      document.elementFromPoint(r.left + r.width * f, (r.top + r.bottom) / 2),
    );
    return { zoneUnder, onTop: hits.every((h) => head.contains(h)) };
  });
  await shot('zones-under-section-head');
  await page.evaluate(() => window.dispatchEvent(new DragEvent('dragend')));
  await page.locator('[data-vdl="attach-zone"]').first().waitFor({ state: 'detached' });
  assert.ok(covered.zoneUnder, 'a zone runs under the pinned section head');
  assert.ok(covered.onTop, 'the pinned section head is not painted over by a zone');
});

// A reorder drag held over a target: the grip's drag starts, then the page is scrolled
// to `y` (found once the drag has changed the layout) and the target is dragged over at
// its top edge. `shoot` runs before and while the target shows its drop line.
async function holdReorder(grip, target, y, shoot, name) {
  await page.evaluate((g) => {
    window.__dt = new DataTransfer();
    document
      .querySelector(g)
      .dispatchEvent(
        new DragEvent('dragstart', { bubbles: true, cancelable: true, dataTransfer: window.__dt }),
      );
  }, grip);
  await page.waitForTimeout(80);
  await scrollTo(await page.evaluate(y));
  // Whatever the scroll brought under the pointer has finished fading in.
  await page.waitForTimeout(150);
  const still = await shoot();
  await page.evaluate((t) => {
    const el = document.querySelector(t);
    const r = el.getBoundingClientRect();
    const init = {
      bubbles: true,
      cancelable: true,
      dataTransfer: window.__dt,
      clientX: r.left + 40,
      clientY: r.top + 2,
    };
    el.dispatchEvent(new DragEvent('dragenter', init));
    el.dispatchEvent(new DragEvent('dragover', init));
  }, target);
  await page.waitForTimeout(80);
  const lined = await page.evaluate(
    (t) => document.querySelector(t).closest('.vdl-drop-before') !== null,
    target,
  );
  const held = await shoot();
  if (name) await shot(name);
  await page.evaluate(
    (g) => document.querySelector(g).dispatchEvent(new DragEvent('dragend', { bubbles: true })),
    grip,
  );
  await page.locator('.vdl-drop-before').waitFor({ state: 'detached' });
  return { still, held, lined };
}

// Rows of two screenshots of the same band that differ.
const changedRows = (a, b) => {
  const rows = [];
  for (let y = 0; y < a.height; y++)
    for (let x = 0; x < a.width; x++)
      if (a.at(x, y).some((v, i) => v !== b.at(x, y)[i])) {
        rows.push(y);
        break;
      }
  return rows;
};

test('a reorder drop line never paints over the pinned page, section or step heads', async () => {
  await page.mouse.move(130, 640);
  // The pinned heads as drawn, as wide as the rows: the page head, the section head pinned
  // under it and the step head pinned under that.
  const heads = async () => {
    const { left, right, bottom } = await page.evaluate(() => {
      const under = (selector, edge) =>
        [...document.querySelectorAll(`.vdl-checklist-page ${selector}`)]
          .map((h) => h.getBoundingClientRect())
          .find((r) => Math.abs(r.top - edge) < 1.5)?.bottom ?? edge;
      const pinned = document.querySelector('[data-vdl="page-head"]').getBoundingClientRect().bottom;
      const row = document.querySelector('.vdl-step-head').getBoundingClientRect();
      return {
        left: row.left,
        right: row.right,
        bottom: under('.vdl-step-head', under('.vdl-section-head', pinned)),
      };
    });
    const x = Math.ceil(left);
    return readPng(
      await page.screenshot({ clip: { x, y: 0, width: Math.floor(right) - x, height: Math.ceil(bottom) } }),
    );
  };
  const stepGrip = '[data-vdl="step"][data-id="t1-1"] .vdl-grip';
  const sectionGrip = '[data-vdl="section"][data-id="s1"] .vdl-section-head .vdl-grip';
  // Scroll positions, worked out in the page once the drag has begun: the target's top
  // edge (where its line is drawn) sits under the middle of the pinned section head, just
  // above where its own head pins (so the line's glow reaches it), under the page head,
  // or in plain view.
  const topAt = (edge, place) =>
    `(() => {
      const area = document.querySelector('.vdl-page-area');
      const pinned = document.querySelector('[data-vdl="page-head"]').getBoundingClientRect().bottom;
      const head = document.querySelector('.vdl-checklist-page .vdl-section-head').getBoundingClientRect().height;
      const top = document.querySelector('${edge}').getBoundingClientRect().top + area.scrollTop;
      const at = { section: pinned + head / 2, own: pinned + head - 3, page: pinned - 20, view: 400 }['${place}'];
      return Math.round(top - at);
    })()`;
  const cases = [
    {
      name: 'step-under-section-head',
      grip: stepGrip,
      edge: '[data-vdl="step"][data-id="t2-3"]',
      place: 'section',
    },
    {
      name: 'step-over-its-own-head',
      grip: stepGrip,
      edge: '[data-vdl="step"][data-id="t2-3"]',
      place: 'own',
    },
    {
      name: 'section-under-page-head',
      grip: sectionGrip,
      edge: '[data-vdl="section"][data-id="s3"]',
      target: '[data-vdl="section"][data-id="s3"] .vdl-section-head',
      place: 'page',
    },
  ];
  for (const c of cases) {
    const { still, held, lined } = await holdReorder(
      c.grip,
      c.target ?? c.edge,
      topAt(c.edge, c.place),
      heads,
      `drop-${c.name}`,
    );
    assert.ok(lined, `${c.name}: the target shows its drop line`);
    assert.deepEqual(changedRows(still, held), [], `${c.name}: the pinned heads changed under the drop line`);
  }
  // In plain view the line does show (so the bands above would have seen it).
  const { still, held } = await holdReorder(
    stepGrip,
    '[data-vdl="step"][data-id="t2-3"]',
    topAt('[data-vdl="step"][data-id="t2-3"]', 'view'),
    async () => readPng(await page.screenshot({ clip: { x: 260, y: 380, width: 840, height: 40 } })),
    'drop-in-view',
  );
  assert.ok(changedRows(still, held).length > 0, 'a drop line in plain view shows');
});

test('a checklist without sections pins its step heads right under the page head', async () => {
  await page.evaluate(() => window.__vdlMain.navigate({ kind: 'checklist', id: 'c2' }));
  await page.locator('[data-vdl="step"][data-id="ut1-1"]').waitFor();
  assert.equal(await page.locator('.vdl-checklist-page .vdl-section-head').count(), 0);
  const toggle = page.locator('[data-vdl="details-toggle"]');
  if ((await toggle.textContent()).includes('Show')) await toggle.click();
  await page.locator('[data-vdl="step-body"]').first().waitFor();
  for (const y of [600, 900, 1300]) {
    await scrollTo(y);
    // The step whose row crosses the page head's edge has its head just below that edge.
    const seen = await page.evaluate(() => {
      const pinned = document.querySelector('[data-vdl="page-head"]').getBoundingClientRect().bottom;
      const row = [...document.querySelectorAll('[data-vdl="step"]')].find((r) => {
        const b = r.getBoundingClientRect();
        return b.top < pinned && b.bottom > pinned + 60;
      });
      return { pinned, top: row?.querySelector('.vdl-step-head').getBoundingClientRect().top };
    });
    assert.ok(
      seen.top !== undefined && Math.abs(seen.top - Math.floor(seen.pinned)) <= 1,
      `at ${y}px: ${JSON.stringify(seen)}`,
    );
  }
  await shot('no-sections');

  // Given a second section, the list is headed: its first section's head pins and the
  // step heads pin below it from then on.
  await page.getByRole('button', { name: '+ Add section' }).click();
  await page.locator('.vdl-checklist-page .vdl-section-head').nth(1).waitFor();
  await page.keyboard.press('Escape');
  await scrollTo(900);
  const headed = await page.evaluate(() => {
    const head = document.querySelector('.vdl-checklist-page .vdl-section-head').getBoundingClientRect();
    const row = [...document.querySelectorAll('[data-vdl="step"]')].find((r) => {
      const b = r.getBoundingClientRect();
      return b.top < head.bottom && b.bottom > head.bottom + 60;
    });
    return { bottom: head.bottom, top: row?.querySelector('.vdl-step-head').getBoundingClientRect().top };
  });
  assert.ok(headed.top !== undefined && Math.abs(headed.top - headed.bottom) <= 1, JSON.stringify(headed));
});
