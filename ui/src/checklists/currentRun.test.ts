// Which run is current is the engine's rule: the host ticks steps in the run the engine
// picks, and the page shows the ticks of the run the interface picks. The two must pick
// the same run, so this asks the engine (vandrel-cli apply, ticking a step) on the cases
// where a copy of the rule would most easily drift.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { currentRun } from './logic';
import type { Run } from './types';

// Run from the repository (CTest and npx both start there) or from ui/.
const cli =
  process.env.VANDREL_CLI ??
  [join(process.cwd(), 'build/bin/vandrel-cli'), join(process.cwd(), '../build/bin/vandrel-cli')].find(
    existsSync,
  ) ??
  '';

const T = '2026-02-01T00:00:00.000Z';
const run = (id: string, checklistId: string, startedAt: string): Run => ({
  id,
  checklistId,
  startedAt,
  done: [],
});

// Each checklist's runs, in stored order; `current` is the run the engine ticks.
const cases: { name: string; runs: Run[]; current: string }[] = [
  {
    name: 'the latest start wins over an earlier one stored after it',
    runs: [run('late', 'c', T), run('early', 'c', '2026-01-01T00:00:00.000Z')],
    current: 'late',
  },
  { name: 'the first of equal starts', runs: [run('one', 'c', T), run('two', 'c', T)], current: 'one' },
  {
    name: 'a later run of another checklist does not count',
    runs: [run('mine', 'c', T), run('other', 'x', '2027-01-01T00:00:00.000Z')],
    current: 'mine',
  },
  {
    // UTF-16 order puts U+FF01 after U+1F600; the engine's byte order does the opposite.
    name: 'texts past U+FFFF compare by code point',
    runs: [run('bmp', 'c', `${T}\uff01`), run('astral', 'c', `${T}\u{1f600}`)],
    current: 'astral',
  },
  {
    name: 'a longer text after its own beginning',
    runs: [run('short', 'c', T), run('long', 'c', `${T}0`)],
    current: 'long',
  },
];

/** The id of the run the engine ticks a step in. */
function engineCurrent(runs: Run[]): string {
  const dir = mkdtempSync(join(tmpdir(), 'vandrel-run-'));
  const library = join(dir, 'library.json');
  const ops = join(dir, 'ops.json');
  const checklists = [...new Set(runs.map((r) => r.checklistId))].map((id) => ({
    id,
    name: id,
    sections: [],
  }));
  writeFileSync(library, JSON.stringify({ projects: [{ id: 'p', name: 'P', checklists, docs: [], runs }] }));
  writeFileSync(
    ops,
    JSON.stringify({ op: 'toggleTasks', projectId: 'p', checklistId: 'c', taskIds: ['tick'], done: true }),
  );
  const out = JSON.parse(execFileSync(cli, ['apply', library, ops]).toString()) as {
    projects: { runs: Run[] }[];
  };
  const ticked = out.projects[0].runs.filter((r) => r.done.includes('tick'));
  expect(ticked).toHaveLength(1);
  return ticked[0].id;
}

describe('the current run', () => {
  it.each(cases)('$name', ({ runs, current }) => {
    expect(currentRun({ runs }, 'c')?.id).toBe(current);
  });

  it.skipIf(!existsSync(cli)).each(cases)('the engine agrees: $name', ({ runs, current }) => {
    expect(engineCurrent(runs)).toBe(current);
  });

  it('no run of the checklist: none', () => {
    expect(currentRun({ runs: [run('other', 'x', T)] }, 'c')).toBeUndefined();
  });
});
