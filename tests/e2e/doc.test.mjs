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
  // An empty item ends the list and leaves the blank line under it.
  await page.keyboard.type('\n# Sound\n\n- mics\nspeakers\n\n# Close\n\nLock up.');
  const expected =
    '# Arrival\n\nUnlock the **side door**\n\n# Sound\n\n- mics\n- speakers\n\n# Close\n\nLock up.';
  // The list ended at the empty item; what was typed is in the library at once.
  await waitFor(async () => (await currentDoc()).body === expected, 'the typed body in the library').catch(
    async (e) => {
      await app.screenshot(page, 'editor-typed-failure');
      throw new Error(`${e.message}: ${JSON.stringify((await currentDoc()).body)}`);
    },
  );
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
  assert.deepEqual(await page.locator('[data-vdl="contents"] a').allTextContents(), [
    'Arrival',
    'Sound',
    'Close',
  ]);
  assert.equal(await page.locator('[data-vdl="fold-toggle"]').textContent(), 'Fold all');
  await app.screenshot(page, 'doc-page');
});

test('two folded sections stay folded, and what was typed just before quitting is kept, after a restart', async () => {
  await page.locator('details[data-fold] > summary', { hasText: 'Arrival' }).click();
  await page.locator('details[data-fold] > summary', { hasText: 'Close' }).click();
  await waitFor(
    () => page.evaluate((id) => localStorage.getItem(`vandrel:folds:${id}`), docId),
    'the fold memory',
  );
  // Alt-click opens the editor at the clicked place in the text.
  await page.getByText('speakers').click({ modifiers: ['Alt'], position: { x: 1, y: 5 } });
  await editor().waitFor();
  await page.keyboard.type('big ');
  await page.keyboard.press('Control+End');
  await page.keyboard.type(' Bye');
  // Quit at once: the quit protocol saves what the host holds.
  const dataHome = app.dataHome;
  await app.stop({ keepData: true });
  app = await startApp({ dataHome });
  page = await app.page('main');
  await page.setViewportSize?.({ width: 1100, height: 760 }).catch(() => {});
  await page.locator('[data-vdl="doc-card"] details[data-fold]').first().waitFor();
  // "big " went where the Alt-click put the cursor, in the speakers item.
  const body = (await currentDoc()).body;
  assert.match(body, /\n(- big speakers|big - speakers)\n/);
  assert.equal(
    body.replace('big ', ''),
    '# Arrival\n\nUnlock the **side door**\n\n# Sound\n\n- mics\n- speakers\n\n# Close\n\nLock up. Bye',
  );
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
  assert.equal(
    await page
      .locator('details[data-fold]')
      .nth(1)
      .evaluate((d) => d.open),
    true,
  );
});

test('a picture pasted from the clipboard is stored under its content name and shows', async () => {
  await setBody('Before');
  await page.getByRole('button', { name: 'Edit this page' }).click();
  await editor().click();
  await page.keyboard.press('End');
  // A 1 × 1 PNG, as a screenshot tool puts it on the clipboard: a file named "image.png".
  await editor().evaluate((el) => {
    const b64 =
      'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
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
  await waitFor(
    () => img.evaluate((i) => i.complete && i.naturalWidth === 1),
    'the picture shown in the editor',
  );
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

test('the link box makes a web link over a selected word, the link bar edits it, and the items menu links a checklist', async () => {
  await setBody('Call the caretaker first.');
  await page.getByRole('button', { name: 'Edit this page' }).click();
  await editor().click();
  await page.keyboard.press('Control+Home');
  for (let i = 0; i < 'Call the '.length; i++) await page.keyboard.press('ArrowRight');
  for (let i = 0; i < 'caretaker'.length; i++) await page.keyboard.press('Shift+ArrowRight');
  await page.getByRole('button', { name: 'Web link' }).click();
  const box = page.locator('.vdl-linkbox');
  assert.equal(await box.locator('input').first().inputValue(), 'caretaker');
  assert.equal(await box.getByRole('button', { name: 'Add link' }).isDisabled(), true);
  await page.keyboard.type('example.org/caretaker');
  await page.keyboard.press('Enter');
  await waitFor(
    async () => (await currentDoc()).body === 'Call the [caretaker](https://example.org/caretaker) first.',
    'the link in the body',
  );
  // The cursor inside the link's text shows the link bar (rich mode).
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  await page.locator('.vdl-editor-linkbar').waitFor();
  await app.screenshot(page, 'editor-link-bar');
  await page.locator('.vdl-editor-linkbar').getByRole('button', { name: 'Edit' }).click();
  assert.equal(await box.locator('input').nth(1).inputValue(), 'https://example.org/caretaker');
  await box.getByRole('button', { name: 'Remove link' }).click();
  await waitFor(async () => (await currentDoc()).body === 'Call the caretaker first.', 'the link removed');
  // The items menu lists the project's checklists and docs, not this doc.
  await page.keyboard.press('Control+End');
  await page.keyboard.type(' See ');
  await page.getByRole('button', { name: 'Link to a checklist or doc' }).click();
  const entries = await page.locator('.vdl-popover .vdl-menu-row').allTextContents();
  assert.ok(
    entries.some((e) => e.startsWith('List') && e.includes('Sunday Service Setup')),
    entries.join(' | '),
  );
  assert.ok(!entries.some((e) => e.includes('Untitled doc')), entries.join(' | '));
  await page.locator('.vdl-popover .vdl-menu-row', { hasText: 'Sunday Service Setup' }).click();
  const lib = await library();
  const checklist = lib.projects
    .find((p) => p.id === projectId)
    .checklists.find((c) => c.name === 'Sunday Service Setup');
  await waitFor(
    async () =>
      (await currentDoc()).body ===
      `Call the caretaker first. See [Sunday Service Setup](vdl:checklist/${checklist.id})`,
    'the internal link',
  );
  await page.getByRole('button', { name: 'Done editing' }).click();
});

/** Types into the open editor and reports bridge bytes and keystroke-to-paint times. */
async function typeAndMeasure(expectedLength) {
  await page.evaluate(async () => {
    const b = await window.__vandrel.bridge;
    const stats = { sent: 0, received: 0, calls: 0, latencies: [] };
    window.__editorStats = stats;
    if (!window.__editorStatsHooked) {
      window.__editorStatsHooked = true;
      const call = b.call.bind(b);
      b.call = (id, op, args) => {
        window.__editorStats.calls += 1;
        window.__editorStats.sent += args.length;
        return call(id, op, args);
      };
      b.reply.connect((_id, _ok, payload) => {
        window.__editorStats.received += payload.length;
      });
      document.addEventListener(
        'keydown',
        () => {
          const t0 = performance.now();
          requestAnimationFrame(() =>
            setTimeout(() => window.__editorStats.latencies.push(performance.now() - t0), 0),
          );
        },
        true,
      );
    }
  });
  const typed = 'quick brown fox jumps';
  for (const ch of typed) await page.keyboard.type(ch, { delay: 0 });
  await waitFor(
    async () => (await currentDoc()).body.length === expectedLength + typed.length,
    'all keystrokes',
  );
  const stats = await page.evaluate(() => window.__editorStats);
  const sorted = [...stats.latencies].sort((a, b) => a - b);
  return {
    keys: typed.length,
    calls: stats.calls,
    sent: Math.round(stats.sent / typed.length),
    received: Math.round(stats.received / typed.length),
    median: sorted[Math.floor(sorted.length / 2)],
    p95: sorted[Math.floor(sorted.length * 0.95)],
    count: stats.latencies.length,
  };
}

test('figures: bytes over the bridge and keystroke-to-paint latency in a 10,000-line doc, against a short one', async () => {
  const short = '# Short\n\nA few words.';
  await setBody(short);
  await page.getByRole('button', { name: 'Edit this page' }).click();
  await editor().click();
  await page.keyboard.press('Control+End');
  const reference = await typeAndMeasure(short.length);
  await page.getByRole('button', { name: 'Done editing' }).click();

  const lines = Array.from({ length: 10000 }, (_, i) =>
    i % 400 === 0 ? `# Part ${i / 400 + 1}` : `Line ${i + 1} of the long doc, with **some** words.`,
  );
  const long = lines.join('\n');
  await setBody(long);
  await page.getByRole('button', { name: 'Edit this page' }).click();
  await editor().click();
  const measured = await typeAndMeasure(long.length);
  const line = (name, m) =>
    `${name}: ${m.keys} keystrokes, ${m.calls} bridge calls, ${m.sent} bytes sent and ${m.received} received per keystroke, ` +
    `keystroke-to-paint median ${m.median.toFixed(1)} ms, p95 ${m.p95.toFixed(1)} ms`;
  console.log(`[figures] ${line(`short doc (${short.length} chars)`, reference)}`);
  console.log(`[figures] ${line(`10,000-line doc (${long.length} chars)`, measured)}`);
  console.log(
    `[figures] long/short latency ratio (median) ${(measured.median / reference.median).toFixed(2)}`,
  );
  assert.equal(measured.count, measured.keys);

  // Pasting 5 MB of text: time from the paste to the next paint, then typing after it.
  const pasted = await editor().evaluate((el) => {
    const text =
      'Pasted line of text, long enough to matter.\nAnd a second line of the same paragraph.\n\n'.repeat(
        60000,
      );
    const data = new DataTransfer();
    data.setData('text/plain', text);
    const t0 = performance.now();
    el.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    const sync = performance.now() - t0;
    return new Promise((resolve) =>
      requestAnimationFrame(() =>
        setTimeout(() => resolve({ chars: text.length, sync, ms: performance.now() - t0 }), 0),
      ),
    );
  });
  console.log(
    `[figures] pasting ${(pasted.chars / 1e6).toFixed(1)} MB of text: ${pasted.ms.toFixed(0)} ms to the next paint (${pasted.sync.toFixed(0)} ms in the paste itself)`,
  );
  await page.getByRole('button', { name: 'Done editing' }).click();

  // A line of 100,000 characters.
  const longLine = 'word '.repeat(20000);
  await setBody(longLine);
  await page.getByRole('button', { name: 'Edit this page' }).click();
  await editor().click();
  const line100k = await typeAndMeasure(longLine.length);
  console.log(`[figures] ${line('one line of 100,000 characters', line100k)}`);
  await page.getByRole('button', { name: 'Done editing' }).click();
});
