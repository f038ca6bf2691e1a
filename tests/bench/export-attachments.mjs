// Exporting a project whose attachments are large: the project file with attachments
// embedded against the system's `base64` of the same bytes, and the folder export
// against `cp` of the same files, in pairs taken in turn (A B A B …) so that the ratio
// stays fair when the machine's speed drifts. CPU is user + system seconds of the
// finished child and peak memory its largest resident size, both from /usr/bin/time;
// the export's peak is also reported against the largest single attachment.
//   VANDREL_BIN=build/bin/vandrel node tests/bench/export-attachments.mjs [MiB=100] [pairs=5]
// (vandrel-cli is taken from beside the program; VANDREL_CLI names it otherwise.)
import { execFileSync, spawnSync } from 'node:child_process';
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync, writeSync } from 'node:fs';
import { randomFillSync } from 'node:crypto';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';

const [mib = 100, pairs = 5] = process.argv.slice(2, 4).map(Number);
const cli =
  process.env.VANDREL_CLI ??
  (process.env.VANDREL_BIN ? join(dirname(process.env.VANDREL_BIN), 'vandrel-cli') : null);
if (!cli) throw new Error('set VANDREL_BIN (or VANDREL_CLI)');

const work = mkdtempSync(join(tmpdir(), 'vandrel-bench-export-'));
// Incompressible bytes, like the videos and PDFs people attach: one large file and
// three smaller ones, 100 MiB in all by default.
const sizes = [0.4, 0.2, 0.2, 0.2].map((f) => Math.round(f * mib * 2 ** 20));
const files = sizes.map((size, i) => {
  const path = join(work, `attachment-${i}.mp4`);
  const fd = openSync(path, 'w');
  const block = Buffer.alloc(1 << 20);
  for (let left = size; left > 0; left -= block.length) {
    randomFillSync(block);
    writeSync(fd, block, 0, Math.min(left, block.length));
  }
  closeSync(fd);
  return path;
});
const largest = Math.max(...sizes);
const library = join(work, 'library.json');
writeFileSync(
  library,
  JSON.stringify({
    projects: [
      {
        id: 'p',
        name: 'Big Fair',
        checklists: [
          { id: 'c', name: 'Setup', sections: [{ id: 's', name: '', tasks: [{ id: 't', title: 'Watch' }] }] },
        ],
        docs: [],
        files: files.map((target, i) => ({ id: `f${i}`, label: `Clip ${i}`, kind: 'file', target })),
      },
    ],
    activeProjectId: 'p',
  }),
);
const data = join(work, 'data');
execFileSync('mkdir', ['-p', join(data, 'images')]);

// One run under /usr/bin/time: {cpu seconds, peak bytes}.
function measure(command) {
  const r = spawnSync('/usr/bin/time', ['-f', '%U %S %M', 'sh', '-c', command], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`${command} failed: ${r.stderr}`);
  const [user, system, kib] = r.stderr.trim().split('\n').pop().split(' ').map(Number);
  return { cpu: user + system, peak: kib * 1024 };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const spread = (xs) => `${Math.min(...xs).toFixed(2)}–${Math.max(...xs).toFixed(2)}`;
const q = (s) => `'${s.replaceAll("'", "'\\''")}'`;

function pairUp(name, a, b, prepare = () => {}) {
  const ratios = [];
  const peaks = [];
  const cpus = [[], []];
  prepare();
  measure(a); // warm the page cache and the program
  for (let i = 0; i < pairs; i++) {
    prepare();
    const x = measure(a);
    prepare();
    const y = measure(b);
    ratios.push(x.cpu / y.cpu);
    cpus[0].push(x.cpu);
    cpus[1].push(y.cpu);
    peaks.push(x.peak);
  }
  console.log(
    `${name}: CPU ${median(cpus[0]).toFixed(2)} s vs ${median(cpus[1]).toFixed(2)} s, ratio median ` +
      `${median(ratios).toFixed(2)}× (spread ${spread(ratios)}, ${pairs} pairs); peak ` +
      `${(median(peaks) / 2 ** 20).toFixed(1)} MiB = ${(median(peaks) / largest).toFixed(2)}× the largest ` +
      `attachment (${(largest / 2 ** 20).toFixed(1)} MiB)`,
  );
}

const vdl = join(work, 'out.vdl');
const b64 = join(work, 'out.b64');
pairUp(
  `project file (${mib} MiB embedded) vs base64`,
  `${q(cli)} export-project --project p --attachments embed ${q(library)} ${q(data)} > ${q(vdl)}`,
  `for f in ${files.map(q).join(' ')}; do base64 -w0 "$f"; done > ${q(b64)}`,
);
// The output really carries the files.
const head = readFileSync(vdl, 'utf8').slice(0, 2000);
if (!head.includes('"itemKind": "project"')) throw new Error('the project file is not one');

const folders = join(work, 'folders');
const copies = join(work, 'copies');
pairUp(
  `folder export (${mib} MiB of files) vs cp`,
  `${q(cli)} export-folder --project p ${q(library)} ${q(data)} ${q(folders)} > /dev/null`,
  `mkdir -p ${q(copies)} && cp ${files.map(q).join(' ')} ${q(copies)}`,
  () => {
    rmSync(folders, { recursive: true, force: true });
    rmSync(copies, { recursive: true, force: true });
    execFileSync('mkdir', ['-p', folders]);
  },
);
rmSync(work, { recursive: true, force: true });
