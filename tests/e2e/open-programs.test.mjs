// Opening files from the Files section in the real program: a document goes straight to
// the system, a program only after the user agrees to run it (the question and the
// opening are recorded through the dialog script and the opener log).
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startApp } from './harness.mjs';

const scratch = mkdtempSync(join(tmpdir(), 'vandrel-open-programs-'));
const dialogScript = join(scratch, 'answers');
const openerLog = join(scratch, 'opened.log');
const lines = (file) => (existsSync(file) ? readFileSync(file, 'utf8').split('\n').filter(Boolean) : []);
const asked = () => lines(`${dialogScript}.log`).map((l) => JSON.parse(l));
const opened = () => lines(openerLog);

let app;
let page;

async function waitFor(check, what, ms = 8000) {
  const until = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

before(async () => {
  writeFileSync(dialogScript, '');
  app = await startApp({ env: { VANDREL_DIALOG_SCRIPT: dialogScript, VANDREL_OPENER_LOG: openerLog } });
  page = await app.page('main');
  await page.locator('[data-vdl="meta"]').waitFor();
});
after(async () => {
  await app?.stop();
  rmSync(scratch, { recursive: true, force: true });
});

test('a script opens only once the user says "Run it"; a document opens at once', async () => {
  const script = join(scratch, 'setup stage.sh');
  const notes = join(scratch, 'notes.txt');
  writeFileSync(script, '#!/bin/sh\necho hi\n');
  writeFileSync(notes, 'notes');
  const lib = (await app.call('main', 'library.load')).value.library;
  const r = await app.call('main', 'library.apply', {
    op: 'addFiles',
    projectId: lib.activeProjectId,
    files: [
      { id: randomUUID(), label: 'Setup', kind: 'file', target: script },
      { id: randomUUID(), label: 'Notes', kind: 'file', target: notes },
    ],
  });
  assert.ok(r.ok, JSON.stringify(r.value));
  await page.reload();
  const open = (target) => page.locator(`.vdl-file-row[data-target="${target}"] .vdl-file-open`).click();

  await open(notes);
  await waitFor(() => opened().length === 1, 'the document opened');
  assert.deepEqual(opened(), [notes]);
  assert.equal(asked().length, 0, 'nothing asked for a document');

  // Cancel: asked, named as a program, nothing opens.
  writeFileSync(dialogScript, '"Cancel"\n');
  await open(script);
  await waitFor(() => asked().length === 1, 'the question');
  const question = asked()[0];
  assert.equal(question.title, 'Open a program?');
  assert.equal(
    question.text,
    '\u201Csetup stage.sh\u201D is a program. Opening it runs it on this computer.',
  );
  assert.deepEqual(question.buttons, ['Run it', 'Cancel']);
  await page.waitForTimeout(300);
  assert.deepEqual(opened(), [notes]);

  // Run it: the script is handed to the system.
  writeFileSync(dialogScript, '"Run it"\n');
  await open(script);
  await waitFor(() => opened().length === 2, 'the program opened');
  assert.deepEqual(opened(), [notes, script]);
  assert.equal(asked().length, 2);
});
