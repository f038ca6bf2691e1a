#!/usr/bin/env node
// Writes third-party-notices.json from what ships: the npm packages the interface's
// bundle holds (bundle-packages.json, written by the Vite plugin in notices/) and the
// Debian packages of every shared library the program loads (its ldd closure, each
// library's package found with dpkg -S, its licence in /usr/share/doc/<pkg>/copyright).
// Components are grouped by licence name with the licence texts; a package that ships no
// licence file but declares a licence is listed under `undeclared`; one with neither
// fails the build.
//
// node scripts/third-party-notices.mjs --packages FILE --binary PROGRAM --out FILE
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, realpathSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';

function option(name) {
  const at = process.argv.indexOf(name);
  if (at < 0 || at + 1 >= process.argv.length) throw new Error(`${name} is required`);
  return process.argv[at + 1];
}

const licenceFile = /^(licen[cs]e|copying|unlicen[cs]e)([-._].*)?$/i;

// The declared licence of a package.json: "license", an object's type, or the old
// "licenses" list joined with " OR ".
export function declaredLicence(manifest) {
  const l = manifest.license ?? manifest.licence;
  if (typeof l === 'string' && l.trim()) return l.trim();
  if (l && typeof l.type === 'string') return l.type;
  if (Array.isArray(manifest.licenses)) {
    const names = manifest.licenses.map((x) => (typeof x === 'string' ? x : x?.type)).filter(Boolean);
    if (names.length) return names.join(' OR ');
  }
  return null;
}

function npmComponent(folder) {
  const manifest = JSON.parse(readFileSync(join(folder, 'package.json'), 'utf8'));
  const files = readdirSync(folder)
    .filter((f) => licenceFile.test(f))
    .sort();
  const text = files.map((f) => readFileSync(join(folder, f), 'utf8').trim()).join('\n\n');
  return { name: manifest.name, version: manifest.version ?? '', license: declaredLicence(manifest), text };
}

// The licence a Debian copyright file names for its main files: the first "License:"
// field of a machine-readable file, else null.
export function debianLicence(copyright) {
  const m = /^License:[ \t]*(\S[^\n]*)$/m.exec(copyright);
  return m ? m[1].trim() : null;
}

function run(cmd, args) {
  return execFileSync(cmd, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}

function debianComponents(binary) {
  const libraries = new Set();
  for (const line of run('ldd', [binary]).split('\n')) {
    const m = /=>\s+(\/\S+)/.exec(line) ?? /^\s*(\/\S+)\s+\(/.exec(line);
    if (m) libraries.add(m[1]);
  }
  const packages = new Map();
  for (const lib of libraries) {
    const candidates = [
      lib,
      realpathSync(lib),
      lib.replace(/^\/lib\//, '/usr/lib/'),
      lib.replace(/^\/usr\/lib\//, '/lib/'),
    ];
    let owner = null;
    for (const path of candidates) {
      try {
        owner = run('dpkg', ['-S', path]).split(':')[0].trim();
        break;
      } catch {
        // Not this spelling of the path; try the next.
      }
    }
    if (!owner) throw new Error(`No Debian package owns ${lib}, which the program loads`);
    packages.set(owner, lib);
  }
  return [...packages.keys()].sort().map((name) => {
    const version = run('dpkg-query', ['-W', '-f=${Version}', name]).trim();
    const path = `/usr/share/doc/${name}/copyright`;
    const text = existsSync(path) ? readFileSync(path, 'utf8').trim() : '';
    return {
      name,
      version,
      license: text ? (debianLicence(text) ?? 'See the copyright notice') : null,
      text,
    };
  });
}

// Groups by licence name; a licence's text is each distinct text once, headed by the
// components it belongs to when there is more than one.
export function buildNotices(ui, hostComponents) {
  const undeclared = [];
  const missing = [];
  const groups = new Map();
  for (const c of [...ui, ...hostComponents]) {
    if (!c.text) {
      if (c.license) undeclared.push({ name: c.name, version: c.version, license: c.license });
      else missing.push(`${c.name} ${c.version}`);
      continue;
    }
    const licence = c.license ?? 'See the licence text';
    if (!groups.has(licence)) groups.set(licence, { components: [], texts: new Map() });
    const g = groups.get(licence);
    const label = `${c.name} ${c.version}`.trim();
    g.components.push(label);
    if (!g.texts.has(c.text)) g.texts.set(c.text, []);
    g.texts.get(c.text).push(label);
  }
  if (missing.length) {
    throw new Error(
      `These shipped packages have neither a licence file nor a declared licence: ${missing.join(', ')}`,
    );
  }
  const byName = (a, b) => a.localeCompare(b, 'en');
  return {
    counts: { interface: ui.length, host: hostComponents.length },
    groups: [...groups.entries()]
      .sort(([a], [b]) => byName(a, b))
      .map(([license, g]) => ({
        license,
        components: g.components.sort(byName),
        text:
          g.texts.size === 1
            ? [...g.texts.keys()][0]
            : [...g.texts.entries()]
                .map(([text, who]) => `${who.join(', ')}:\n\n${text}`)
                .join('\n\n' + '-'.repeat(60) + '\n\n'),
      })),
    undeclared: undeclared.sort((a, b) => byName(a.name, b.name)),
  };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  try {
    const folders = JSON.parse(readFileSync(option('--packages'), 'utf8'));
    const seen = new Map();
    for (const folder of folders) {
      const c = npmComponent(folder);
      seen.set(`${c.name}@${c.version}`, c);
    }
    const notices = buildNotices([...seen.values()], debianComponents(option('--binary')));
    const out = option('--out');
    mkdirSync(dirname(out), { recursive: true });
    writeFileSync(out, JSON.stringify(notices, null, 1) + '\n');
  } catch (e) {
    console.error(`third-party-notices: ${e.message}`);
    process.exit(1);
  }
}
