// Updates, feedback and the About panel on a portable copy of the real program, against
// a stand-in for the maker's site on 127.0.0.1 (VANDREL_SITE_URL). The copy trusts a
// signing key made here (VANDREL_UPDATE_PUBLIC_KEY, honoured only for a site on this
// computer); the "new version" is the same program packed with a marker file, so a
// restart into it is seen by the swapped folder and the running program's file.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash, generateKeyPairSync, randomBytes, sign } from 'node:crypto';
import {
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  rmSync,
  statSync,
  writeFileSync,
} from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { gzipSync } from 'node:zlib';
import { bin, startApp } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A minisign key pair: the public key line is "Ed", the key id and the 32-byte key.
function makeKey() {
  const { publicKey, privateKey } = generateKeyPairSync('ed25519');
  const raw = Buffer.from(publicKey.export({ format: 'jwk' }).x, 'base64url');
  const keyId = randomBytes(8);
  return { privateKey, keyId, line: Buffer.concat([Buffer.from('Ed'), keyId, raw]).toString('base64') };
}

// A minisign "ED" signature file (over the BLAKE2b-512 hash), as the feed carries it: base64.
function signature(key, bytes) {
  const sig = sign(null, createHash('blake2b512').update(bytes).digest(), key.privateKey);
  const comment = 'timestamp:1700000000\tfile:vandrel-portable.tar.gz';
  const global = sign(null, Buffer.concat([sig, Buffer.from(comment)]), key.privateKey);
  const text =
    'untrusted comment: signature from a test key\n' +
    `${Buffer.concat([Buffer.from('ED'), key.keyId, sig]).toString('base64')}\n` +
    `trusted comment: ${comment}\n${global.toString('base64')}\n`;
  return Buffer.from(text).toString('base64');
}

// A portable copy of the built program: Vandrel/ with bin/, share/ and the marker.
function portableCopy(parent, extra = {}) {
  const root = join(parent, 'Vandrel');
  mkdirSync(join(root, 'bin'), { recursive: true });
  mkdirSync(join(root, 'share/vandrel'), { recursive: true });
  copyFileSync(bin, join(root, 'bin/vandrel'));
  const notices = join(dirname(bin), '../share/vandrel/third-party-notices.json');
  if (existsSync(notices)) copyFileSync(notices, join(root, 'share/vandrel/third-party-notices.json'));
  writeFileSync(join(root, 'portable'), '');
  for (const [name, text] of Object.entries(extra)) writeFileSync(join(root, name), text);
  return root;
}

const work = mkdtempSync(join(tmpdir(), 'vandrel-updates-'));
const key = makeKey();
const site = {
  feed: '0.17.0', // /downloads.json's version
  release: null, // /latest.json: { version, bytes, signature }
  feedback: 'ok', // ok | json | plain | drop
  requests: [],
  feedbackBodies: [],
};
let server;
let base;
let app;
let page;
let root;

function serve(req, res) {
  site.requests.push(req.url);
  const json = (status, value) => {
    res.writeHead(status, { 'Content-Type': 'application/json' });
    res.end(JSON.stringify(value));
  };
  if (req.url === '/downloads.json') return json(200, { version: site.feed });
  if (req.url === '/latest.json') {
    if (!site.release) return json(404, {});
    const platforms = {
      'linux-x86_64': { url: `${base}/vandrel-portable.tar.gz`, signature: site.release.signature },
    };
    return json(200, {
      version: site.release.version,
      notes: 'Test',
      pub_date: '2026-01-01T00:00:00Z',
      platforms,
    });
  }
  if (req.url === '/vandrel-portable.tar.gz' && site.release) {
    // Sent in twenty slices a tenth of a second apart, so the percentage shows.
    const bytes = site.release.bytes;
    res.writeHead(200, { 'Content-Type': 'application/gzip', 'Content-Length': bytes.length });
    const slice = Math.ceil(bytes.length / 20);
    let at = 0;
    const next = () => {
      if (res.destroyed) return;
      res.write(bytes.subarray(at, at + slice));
      at += slice;
      if (at < bytes.length) setTimeout(next, 100);
      else res.end();
    };
    return next();
  }
  if (req.url === '/api/feedback' && req.method === 'POST') {
    let body = '';
    req.on('data', (d) => (body += d));
    req.on('end', () => {
      site.feedbackBodies.push(JSON.parse(body));
      if (site.feedback === 'drop') return req.socket.destroy();
      if (site.feedback === 'json') return json(422, { error: 'The message is too long for us' });
      if (site.feedback === 'plain') {
        res.writeHead(503, { 'Content-Type': 'text/plain' });
        return res.end('Service Unavailable');
      }
      json(200, { ok: true });
    });
    return;
  }
  res.writeHead(404);
  res.end();
}

before(async () => {
  server = createServer(serve);
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  base = `http://127.0.0.1:${server.address().port}`;
  root = portableCopy(join(work, 'app'));
  app = await startApp({
    program: join(root, 'bin/vandrel'),
    env: { VANDREL_SITE_URL: base, VANDREL_UPDATE_PUBLIC_KEY: key.line },
  });
  page = await app.page('main');
  await page.locator('.vdl-sidebar').waitFor();
});
after(async () => {
  await app?.stop();
  server?.close();
  rmSync(work, { recursive: true, force: true });
});

const card = () => page.getByRole('region', { name: 'New version' });
async function openAbout() {
  await page.getByRole('button', { name: 'About & licences' }).click();
  const about = page.getByRole('dialog', { name: 'About Vandrel' });
  await about.waitFor();
  return about;
}

test('a newer feed shows the card; skipping hides it until a newer version is out', async () => {
  await card().waitFor();
  assert.match(await card().textContent(), /Vandrel 0\.17\.0 is out\./);
  await app.screenshot(page, 'update-card');
  await card().getByRole('button', { name: 'Skip this version' }).click();
  await card().waitFor({ state: 'detached' });
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('vandrel:updates')));
  assert.equal(stored.skipped, '0.17.0');

  // The About panel still names the newer version, skipped or not.
  const about = await openAbout();
  await about.getByRole('link', { name: "0.17.0 is out — see what's new" }).waitFor();
  await page.keyboard.press('Escape');

  // A newer version brings the card back: the check at switching update checks on
  // (due again once a day has passed).
  site.feed = '0.18.0';
  await page.evaluate(() => {
    const s = JSON.parse(localStorage.getItem('vandrel:updates'));
    localStorage.setItem('vandrel:updates', JSON.stringify({ ...s, checkedAt: 0 }));
  });
  await page.getByRole('button', { name: 'Settings', exact: true }).click();
  const settings = page.getByRole('dialog', { name: 'Settings' });
  const checks = settings.getByRole('switch', { name: 'Tell me when a new version is out' });
  await checks.uncheck();
  await checks.check();
  await page.keyboard.press('Escape');
  await card().waitFor();
  assert.match(await card().textContent(), /Vandrel 0\.18\.0 is out\./);
});

test('the About panel lists the licences and filters them', async () => {
  const about = await openAbout();
  const toggle = about.getByRole('button', { name: /components$/ });
  await toggle.waitFor();
  const total = Number((await toggle.textContent()).replace(/\D/g, ''));
  assert.ok(total > 10, `${total} components`);
  await toggle.click();
  const filter = about.getByRole('searchbox', { name: 'Filter components' });
  await filter.waitFor();
  const groups = about.locator('details.vdl-licence');
  const unfiltered = await groups.count();
  assert.ok(unfiltered > 1);
  // A component's name keeps its group and only the matching names.
  await filter.fill('  REACT-DOM ');
  const names = await about.locator('.vdl-licence-components').allTextContents();
  assert.ok(names.length >= 1 && names.length < unfiltered);
  for (const line of names) for (const n of line.split(', ')) assert.match(n, /react-dom/i);
  await filter.fill('zz-no-such-component');
  await about.getByText('Nothing matches “zz-no-such-component”.').waitFor();
  await filter.fill('');
  assert.equal(await groups.count(), unfiltered);
  await app.screenshot(page, 'about-licences');
  await page.keyboard.press('Escape');
});

test('feedback: sent, refused with a JSON error, refused with a status, unreachable', async () => {
  const about = await openAbout();
  await about.getByRole('link', { name: 'Send feedback' }).click();
  const dialog = page.getByRole('dialog', { name: 'Send feedback' });
  await dialog.waitFor();
  const send = dialog.getByRole('button', { name: 'Send', exact: true });
  assert.equal(await send.isEnabled(), false);
  await dialog.getByRole('textbox', { name: 'Your feedback' }).fill('  The tips are lovely.  ');

  for (const [mode, error] of [
    ['json', 'The message is too long for us'],
    ['plain', 'The site answered 503'],
    ['drop', "Couldn't reach the site. Check the connection and try again."],
  ]) {
    site.feedback = mode;
    await send.click();
    await dialog.getByRole('alert').filter({ hasText: error }).waitFor();
    // The text stays for another try.
    assert.equal(
      await dialog.getByRole('textbox', { name: 'Your feedback' }).inputValue(),
      '  The tips are lovely.  ',
    );
  }
  await app.screenshot(page, 'feedback-refused');

  site.feedback = 'ok';
  await dialog.getByRole('checkbox', { name: 'Include the app version and system' }).uncheck();
  await send.click();
  await dialog.getByText('Sent — thank you.', { exact: true }).waitFor();
  assert.deepEqual(site.feedbackBodies.at(-1), {
    message: 'The tips are lovely.',
    email: null,
    version: null,
    platform: null,
  });
  assert.deepEqual(site.feedbackBodies[0].version, '0.16.2');
  await dialog.getByRole('button', { name: 'Close' }).click();
  await page.keyboard.press('Escape');
});

test('a package with a bad signature does not install; the copy runs on untouched', async () => {
  const bytes = gzipSync(Buffer.from('not the program'), { level: 1 });
  const other = makeKey();
  site.release = { version: '0.18.0', bytes, signature: signature(other, bytes) };
  await card().getByRole('button', { name: 'Install and restart' }).click();
  await card().getByText("0.18.0 didn't install. Your work is untouched.").waitFor();
  assert.ok(await card().getByRole('button', { name: 'Try again' }).isVisible());
  await app.screenshot(page, 'update-failed');
  // Nothing was left behind: no unpacked folder, no downloaded package.
  assert.deepEqual(readdirSync(join(work, 'app')), ['Vandrel']);
  const downloads = join(app.dataDir, 'updates');
  assert.deepEqual(existsSync(downloads) ? readdirSync(downloads) : [], []);
  assert.equal(app.child.exitCode, null);
  assert.equal(await page.evaluate(() => window.__vandrel.label), 'main');
});

test('Install and restart downloads with a percentage, verifies, swaps and restarts into the new copy', async () => {
  // The new version: the same program packed with a marker, signed with the trusted key.
  const packed = join(work, 'package');
  portableCopy(packed, { 'NEW-COPY': '0.18.0\n' });
  const bytes = gzipSync(execFileSync('tar', ['-cf', '-', '-C', packed, 'Vandrel'], { maxBuffer: 1 << 30 }), {
    level: 1,
  });
  site.release = { version: '0.18.0', bytes, signature: signature(key, bytes) };
  const before = statSync(`/proc/${app.child.pid}/exe`).ino;
  await card().getByRole('button', { name: 'Try again' }).click();
  await card()
    .getByText(/Downloading 0\.18\.0… \d+%/)
    .waitFor();
  await app.screenshot(page, 'update-downloading');

  // The program restarts in the same process, running the new copy's file from the
  // swapped folder; once started, the new copy removes the old one.
  const exe = () => {
    try {
      return statSync(`/proc/${app.child.pid}/exe`).ino;
    } catch {
      return null;
    }
  };
  for (
    let i = 0;
    exe() === before || existsSync(`${root}.previous`) || !existsSync(join(root, 'NEW-COPY'));
    i++
  ) {
    assert.ok(i < 600, `no restart into the new copy:\n${app.stderr().slice(-2000)}`);
    await sleep(100);
  }
  assert.equal(exe(), statSync(join(root, 'bin/vandrel')).ino);
  assert.equal(app.child.exitCode, null);
  assert.deepEqual(readdirSync(join(work, 'app')), ['Vandrel']);
});
