// The doc page and its Markdown editor in the real program, typed with the keyboard:
// writing a doc from nothing, folds remembered over a restart, jumps from the
// contents row, a pasted picture, renaming, and the editor's figures on a long doc.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startApp } from './harness.mjs';

let app;
let page;
let projectId;
let docId;

async function library() {
  const r = await app.call('main', 'library.load');
  assert.ok(r.ok, JSON.stringify(r.value));
  return r.value.library;
}

async function currentDoc() {
  const lib = await library();
  return lib.projects.find((p) => p.id === projectId).docs.find((d) => d.id === docId);
}

async function waitFor(check, what, ms = 5000) {
  const until = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

async function setBody(body) {
  const doc = await currentDoc();
  const r = await app.call('main', 'library.apply', { op: 'updateDoc', projectId, doc: { ...doc, body } });
  assert.ok(r.ok, JSON.stringify(r.value));
  await page.reload();
  await page.locator('[data-vdl="doc-card"]').waitFor();
  // A reload brings back the old scroll position; start from the top.
  await page.locator('[data-vdl="doc-card"]').evaluate((card) => {
    for (let e = card.parentElement; e; e = e.parentElement) e.scrollTop = 0;
  });
}

const editor = () => page.locator('[data-vdl="editor"] .cm-content');

before(async () => {
  app = await startApp();
  page = await app.page('main');
  await page.setViewportSize?.({ width: 1100, height: 760 }).catch(() => {});
  const lib = await library();
  projectId = lib.activeProjectId;
  const r = await app.call('main', 'library.apply', { op: 'addDoc' });
  assert.ok(r.ok, JSON.stringify(r.value));
  docId = (await library()).active.id;
  // The window's mirror follows its own operations only: show the library afresh.
  await page.reload();
  await page.locator('[data-vdl="doc-card"]').waitFor();
  // A reload brings back the old scroll position; start from the top.
  await page.locator('[data-vdl="doc-card"]').evaluate((card) => {
    for (let e = card.parentElement; e; e = e.parentElement) e.scrollTop = 0;
  });
});
after(async () => {
  await app?.stop();
});

test('an empty doc is written from nothing with the keyboard, every keystroke reaching the library', async () => {
  await page.getByRole('button', { name: 'Nothing written yet — click to start.' }).click();
  await editor().waitFor();
  await page.keyboard.type('# Arrival\n\nUnlock the ');
  await page.keyboard.press('Control+b');
  await page.keyboard.type('side door');
  // Enter after the bold word puts the break after its closing asterisks.
  await page.keyboard.press('Enter');
  await page.keyboard.type('\n# Sound\n\n- mics\nspeakers\n\n\n# Close\n\nLock up.');
  const expected = '# Arrival\n\nUnlock the **side door**\n\n# Sound\n\n- mics\n- speakers\n\n# Close\n\nLock up.';
  // The list ended at the empty item; what was typed is in the library at once.
  await waitFor(async () => (await currentDoc()).body === expected, 'the typed body in the library').catch(async (e) => {
    await app.screenshot(page, 'editor-typed-failure');
    throw new Error(`${e.message}: ${JSON.stringify((await currentDoc()).body)}`);
  });
  await app.screenshot(page, 'editor-rich');
  await page.getByRole('button', { name: 'See the Markdown that is really written' }).click();
  await page.locator('.vdl-editor.is-source').waitFor();
  await app.screenshot(page, 'editor-source');
  await page.getByRole('button', { name: 'Back to seeing it as it will read' }).click();
  // Ctrl+Enter closes the editor and inserts nothing.
  await editor().click();
  await page.keyboard.press('Control+Enter');
  await page.locator('[data-vdl="doc-card"] .prose').waitFor();
  assert.equal((await currentDoc()).body, expected);
  assert.deepEqual(await page.locator('[data-vdl="contents"] a').allTextContents(), ['Arrival', 'Sound', 'Close']);
  assert.equal(await page.locator('[data-vdl="fold-toggle"]').textContent(), 'Fold all');
});

test('two folded sections stay folded after a restart', async () => {
  await page.locator('details[data-fold] > summary', { hasText: 'Arrival' }).click();
  await page.locator('details[data-fold] > summary', { hasText: 'Close' }).click();
  await waitFor(
    () => page.evaluate((id) => localStorage.getItem(`vandrel:folds:${id}`), docId),
    'the fold memory',
  );
  const dataHome = app.dataHome;
  await app.stop({ keepData: true });
  app = await startApp({ dataHome });
  page = await app.page('main');
  await page.setViewportSize?.({ width: 1100, height: 760 }).catch(() => {});
  await page.locator('[data-vdl="doc-card"] details[data-fold]').first().waitFor();
  await waitFor(
    async () =>
      JSON.stringify(await page.locator('details[data-fold]').evaluateAll((ds) => ds.map((d) => d.open))) ===
      '[false,true,false]',
    'Arrival and Close folded, Sound open',
  );
  // Folding the last open one turns the switch to "Open all"; pressing it opens all and forgets.
  await page.locator('details[data-fold] > summary', { hasText: 'Sound' }).click();
  await page.locator('[data-vdl="fold-toggle"]', { hasText: 'Open all' }).waitFor();
  await page.locator('[data-vdl="fold-toggle"]').click();
  await page.locator('[data-vdl="fold-toggle"]', { hasText: 'Fold all' }).waitFor();
  assert.equal(await page.evaluate((id) => localStorage.getItem(`vandrel:folds:${id}`), docId), null);
});

test('a contents entry opens its folded section and scrolls its heading just below the pinned head', async () => {
  const filler = Array.from({ length: 60 }, (_, i) => `Paragraph ${i + 1}.`).join('\n\n');
  await setBody(`# One\n\n${filler}\n\n# Two\n\n${filler}\n\n# Three\n\nLast words.`);
  await page.locator('details[data-fold] > summary', { hasText: 'Two' }).click();
  await page.locator('[data-vdl="contents"] a', { hasText: 'Two' }).click();
  const heading = page.locator('h1', { hasText: 'Two' });
  let seen = '';
  await waitFor(async () => {
    const h = await heading.boundingBox();
    const pinned = await page.locator('[data-vdl="page-head"]').boundingBox();
    seen = JSON.stringify({ h, pinned });
    return h && pinned && Math.abs(h.y - (pinned.y + pinned.height) - 12.8) < 4;
  }, 'the heading below the pinned head').catch(async (e) => {
    await app.screenshot(page, 'doc-jump-failure');
    throw new Error(`${e.message}: ${seen}`);
  });
  assert.equal(await page.locator('details[data-fold]').nth(1).evaluate((d) => d.open), true);
});

test('a picture pasted from the clipboard is stored under its content name and shows', async () => {
  await setBody('Before');
  await page.getByRole('button', { name: 'Edit this page' }).click();
  await editor().click();
  await page.keyboard.press('End');
  // A 1 × 1 PNG, as a screenshot tool puts it on the clipboard: a file named "image.png".
  await editor().evaluate((el) => {
    const b64 = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const data = new DataTransfer();
    data.items.add(new File([bytes], 'image.png', { type: 'image/png' }));
    el.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  const body = await waitFor(async () => {
    const b = (await currentDoc()).body;
    return b.includes('![') ? b : null;
  }, 'the picture in the body');
  const m = /^Before\n!\[pasted image\]\((<?)images\/([0-9a-f]{16}-[^)>]+)>?\)\n$/.exec(body);
  assert.ok(m, body);
  assert.ok(existsSync(join(app.dataDir, 'images', decodeURIComponent(m[2]))), m[2]);
  const img = page.locator('.cm-rich-picture img');
  await waitFor(() => img.evaluate((i) => i.complete && i.naturalWidth === 1), 'the picture shown in the editor');
  await page.getByRole('button', { name: 'Done editing' }).click();
});

test('renaming the doc to spaces names it "Untitled doc"', async () => {
  await page.locator('[data-vdl="title"] button').click();
  const field = page.locator('[data-vdl="title"] input');
  await field.fill('   ');
  await field.press('Enter');
  await waitFor(async () => (await currentDoc()).name === 'Untitled doc', 'the new name');
  assert.equal(await page.locator('[data-vdl="title"]').textContent(), 'Untitled doc');
});

test('figures: bytes over the bridge and keystroke-to-paint latency in a 10,000-line doc', async () => {
  const lines = Array.from({ length: 10000 }, (_, i) => (i % 400 === 0 ? `# Part ${i / 400 + 1}` : `Line ${i + 1} of the long doc, with **some** words.`));
  await setBody(lines.join('\n'));
  await page.getByRole('button', { name: 'Edit this page' }).click();
  await editor().click();
  await page.evaluate(async () => {
    const b = await window.__vandrel.bridge;
    const stats = { sent: 0, received: 0, calls: 0, latencies: [] };
    window.__editorStats = stats;
    const call = b.call.bind(b);
    b.call = (id, op, args) => {
      stats.calls += 1;
      stats.sent += args.length;
      return call(id, op, args);
    };
    b.reply.connect((_id, _ok, payload) => {
      stats.received += payload.length;
    });
    document.addEventListener(
      'keydown',
      (e) => {
        const t0 = performance.now();
        requestAnimationFrame(() => setTimeout(() => stats.latencies.push(performance.now() - t0), 0));
      },
      true,
    );
  });
  const typed = 'quick brown fox jumps';
  for (const ch of typed) await page.keyboard.type(ch, { delay: 0 });
  await waitFor(async () => (await currentDoc()).body.length === lines.join('\n').length + typed.length, 'all keystrokes');
  const stats = await page.evaluate(() => window.__editorStats);
  const sorted = [...stats.latencies].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  const p95 = sorted[Math.floor(sorted.length * 0.95)];
  console.log(
    `[figures] 10,000-line doc (${lines.join('\n').length} chars): ${typed.length} keystrokes, ` +
      `${stats.calls} bridge calls, ${Math.round(stats.sent / typed.length)} bytes sent and ` +
      `${Math.round(stats.received / typed.length)} received per keystroke; keystroke-to-paint median ` +
      `${median.toFixed(1)} ms, p95 ${p95.toFixed(1)} ms`,
  );
  assert.equal(stats.latencies.length, typed.length);
  await page.getByRole('button', { name: 'Done editing' }).click();
});
