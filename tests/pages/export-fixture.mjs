// A small library for export page tests, written to a temporary data folder, and a way
// to turn it into pages with vandrel-cli export-page.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

export const cli =
  process.env.VANDREL_CLI ?? new URL('../../build/bin/vandrel-cli', import.meta.url).pathname;
export const artifacts =
  process.env.VANDREL_ARTIFACTS ?? new URL('../../build/e2e-artifacts', import.meta.url).pathname;

// A 1×1 PNG.
export const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==',
  'base64',
);

const step = (id, title, details = '', resources = []) => ({ id, title, details, resources });

export function makeLibrary(dataFolder) {
  mkdirSync(join(dataFolder, 'images'), { recursive: true });
  writeFileSync(join(dataFolder, 'images', 'stage.png'), PNG);
  writeFileSync(join(dataFolder, 'clip.mp4'), Buffer.from('not really a video'));
  const checklist = {
    id: 'c1',
    name: 'Sound check',
    description: 'Start **early**. See [the wiring](vdl:doc/d1) and [the plan](vdl:doc/missing).',
    resources: [
      { id: 'r1', label: 'Vendor site', kind: 'web', target: 'https://example.com/' },
      { id: 'r2', label: '', kind: 'doc', target: 'd1' },
    ],
    sections: [
      {
        id: 's1',
        name: 'Before doors open',
        collapsed: false,
        tasks: [
          step('t1', 'Unlock the hall', 'Key in the lockbox.\n\n![Stage plan](images/stage.png)'),
          step('t2', 'Power the desk', 'Wall power first.', [
            { id: 'r3', label: 'Manual.pdf', kind: 'file', target: join(dataFolder, 'manual.pdf') },
          ]),
          step('t3', 'Count chairs'),
        ],
      },
      {
        id: 's2',
        name: 'Hospitality',
        collapsed: true,
        tasks: [step('t4', 'Coffee', `Watch [the clip](${join(dataFolder, 'clip.mp4')}).`)],
      },
    ],
  };
  const other = {
    id: 'c2',
    name: 'Teardown',
    sections: [{ id: 's3', name: '', tasks: [step('t5', 'Stack chairs'), step('t6', 'Lock up')] }],
  };
  const doc = {
    id: 'd1',
    name: 'How the sound is wired',
    body: '# Stage\n\nMics go to the box.\n\n## Box\n\nChannels 1-8.\n\n# Desk\n\nBack to [the checklist](vdl:checklist/c1).\n\n# Speakers\n\nLeft and right.',
  };
  const library = {
    projects: [
      {
        id: 'p1',
        name: 'Sunday Service',
        checklists: [checklist, other],
        docs: [doc],
        files: [],
        folders: ['/shared/Media/'],
      },
    ],
    activeProjectId: 'p1',
  };
  const file = join(dataFolder, 'library.json');
  writeFileSync(file, JSON.stringify(library));
  return file;
}

export function newDataFolder() {
  return mkdtempSync(join(tmpdir(), 'vandrel-export-'));
}

// Writes the page of `args` (e.g. ['--checklist', 'c1']) beside the library and answers
// its file address.
export function exportPage(dataFolder, libraryFile, args, name = 'page.html') {
  const html = execFileSync(cli, ['export-page', ...args, libraryFile, dataFolder], {
    maxBuffer: 512 * 1024 * 1024,
  });
  const out = join(dataFolder, name);
  writeFileSync(out, html);
  return pathToFileURL(out).href;
}
