// The real program killed with SIGKILL while ticks are in flight, over and over on one
// data folder: every tick whose library.apply answered is there at the next start, in
// order, without gaps or duplicates.
//
// The page ticks the steps of one checklist in rounds: a round ticks s000…s{S-1} in
// order, the next unticks them in the same order. The run's done list after n ticks is
// therefore a prefix (even round) or a suffix (odd round) of the steps, which tells n
// modulo 2·S; a cycle sends fewer than 2·S ticks, so the count the list stands for is
// unique. A done list that is neither (a tick missing between two others, a tick twice)
// is a gap or a duplicate.
//
// VANDREL_CRASH_KILLS (default 40) sets the number of kills; VANDREL_CRASH_SEED fixes
// the random kill moments; VANDREL_CRASH_TRACE prints what each start found.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { killApp, startApp } from './harness.mjs';

const KILLS = Number(process.env.VANDREL_CRASH_KILLS ?? 40);
const SEED = Number(process.env.VANDREL_CRASH_SEED ?? Date.now() % 1e9);
const STEPS = 120; // S
const PER_CYCLE = 160; // ticks a cycle may send at most: well under 2·S, so a store gone back is seen too
const IN_FLIGHT = 4; // ticks the page keeps sent and unanswered
const stepId = (i) => `s${String(i).padStart(3, '0')}`;
const steps = Array.from({ length: STEPS }, (_, i) => stepId(i));

/** Tick number n (from 1): which step, ticked or unticked. */
function tick(n) {
  const i = (n - 1) % STEPS;
  return { id: stepId(i), done: Math.floor((n - 1) / STEPS) % 2 === 0 };
}

/** The done list after n ticks. */
function doneAfter(n) {
  const j = n % STEPS;
  const round = Math.floor(n / STEPS) % 2;
  return round === 0 ? steps.slice(0, j) : steps.slice(j);
}

/**
 * The tick count a done list stands for, modulo 2·S, or a description of what is wrong
 * with it. A full list is the end of an even round, an empty one of an odd round.
 */
function countOf(done) {
  if (new Set(done).size !== done.length) return { wrong: `a tick twice: ${done.join(' ')}` };
  const k = done.length;
  if (k === STEPS && done.every((id, i) => id === steps[i])) return { mod: STEPS };
  if (done.every((id, i) => id === steps[i])) return { mod: k };
  if (done.every((id, i) => id === steps[STEPS - k + i])) return { mod: (STEPS + (STEPS - k)) % (2 * STEPS) };
  return { wrong: `ticks out of order or missing: ${done.join(' ')}` };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** A small seeded generator (mulberry32), so a failing run's kill moments can be replayed. */
function seededRandom(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function fixture(dataDir) {
  const store = {
    meta: { projectIds: ['A'], archived: [], activeProjectId: 'A', active: { kind: 'checklist', id: 'c' } },
    'project:A': {
      project: {
        id: 'A',
        name: 'Crash fair',
        checklists: [
          {
            id: 'c',
            name: 'Ticks',
            description: '',
            resources: [],
            sections: [
              {
                id: 'c-s',
                name: 'Steps',
                collapsed: false,
                tasks: steps.map((id) => ({ id, title: `Step ${id}`, details: '', resources: [] })),
              },
            ],
          },
        ],
        docs: [],
        files: [],
        diagrams: [],
        runs: [],
        archive: [],
      },
      updatedAt: '2026-12-01T10:00:00.000Z',
    },
  };
  writeFileSync(join(dataDir, 'vandrel.json'), JSON.stringify(store));
}

async function doneList(app) {
  const loaded = await app.call('main', 'library.load');
  assert.equal(loaded.value?.status, 'ok', `the library did not load: ${JSON.stringify(loaded.value)}`);
  const project = loaded.value.library.projects.find((p) => p.id === 'A');
  const runs = project.runs.filter((r) => r.checklistId === 'c');
  assert.ok(runs.length <= 1, `more than one run: ${JSON.stringify(runs)}`);
  return runs[0]?.done ?? [];
}

/**
 * Sends ticks from..to in order from the page, IN_FLIGHT at a time, and reports each
 * answer on the console. Never resolves when the program is killed first.
 */
function sendTicks(page, from, to) {
  const plan = [];
  for (let n = from; n <= to; ++n) plan.push({ n, ...tick(n) });
  return page.evaluate(
    async ([plan, inFlight]) => {
      const b = await window.__vandrel.bridge;
      const pending = new Map();
      let next = 0;
      await new Promise((finish) => {
        const send = () => {
          while (pending.size < inFlight && next < plan.length) {
            const t = plan[next++];
            const id = 1e9 + t.n * 10 + Math.floor(Math.random() * 10);
            pending.set(id, t.n);
            b.call(
              id,
              'library.apply',
              JSON.stringify({
                op: 'toggleTasks',
                projectId: 'A',
                checklistId: 'c',
                taskIds: [t.id],
                done: t.done,
              }),
            );
          }
          if (pending.size === 0) finish();
        };
        b.reply.connect((rid, ok, payload) => {
          const n = pending.get(rid);
          if (n === undefined) return;
          pending.delete(rid);
          console.debug(ok ? `vdl-ack ${n}` : `vdl-refused ${n} ${payload}`);
          send();
        });
        send();
      });
    },
    [plan, IN_FLIGHT],
  );
}

test(`acknowledged ticks survive ${KILLS} kills of the program`, { timeout: Infinity }, async () => {
  const random = seededRandom(SEED);
  const dataHome = mkdtempSync(join(tmpdir(), 'vandrel-crash-'));
  const dataDir = join(dataHome, 'com.quillfen.vandrel');
  mkdirSync(dataDir, { recursive: true });
  fixture(dataDir);

  let applied = 0; // ticks the store holds, as read at the last start
  let acknowledged = 0; // answered ticks, all cycles
  let lost = 0; // answered ticks missing at the next start
  const problems = [];
  let kills = 0;
  let expected = null; // { low, high } ticks the last cycle answered / sent
  const started = Date.now();
  try {
    for (let cycle = 0; cycle <= KILLS; ++cycle) {
      const app = await startApp({ dataHome });
      try {
        await app.page('main');
        const done = await doneList(app);
        const counted = countOf(done);
        if (process.env.VANDREL_CRASH_TRACE)
          console.log(
            `cycle ${cycle}: ${done.length} ticked, ${JSON.stringify(counted)}, expected ${JSON.stringify(expected)}`,
          );
        // What the last cycle could have left: at least what was answered, at most what was sent.
        if (expected) {
          const { low, high } = expected;
          if (counted.wrong) {
            problems.push(`cycle ${cycle}: ${counted.wrong}`);
            applied = NaN;
          } else {
            // The largest count at most `high` the list stands for.
            let n = high - ((((high - counted.mod) % (2 * STEPS)) + 2 * STEPS) % (2 * STEPS));
            if (n < low) {
              lost += low - n;
              problems.push(
                `cycle ${cycle}: ${low - n} answered ticks lost (store at ${n}, answered up to ${low})`,
              );
            }
            applied = n;
          }
        }
        if (cycle === KILLS) break;
        if (Number.isNaN(applied)) {
          // The list is beyond reasoning: start the rounds again from an empty run.
          await app.call('main', 'library.apply', {
            op: 'toggleTasks',
            projectId: 'A',
            checklistId: 'c',
            taskIds: steps,
            done: false,
          });
          await app.call('main', 'library.saveNow');
          applied = 0;
        }

        const page = await app.page('main');
        let answered = applied;
        let firstAnswer;
        const flowing = new Promise((r) => (firstAnswer = r));
        page.on('console', (message) => {
          const text = message.text();
          const ack = /^vdl-ack (\d+)$/.exec(text);
          if (ack) {
            const n = Number(ack[1]);
            // Answers come in the order the ticks were sent.
            if (n !== answered + 1) problems.push(`cycle ${cycle}: answer ${n} after ${answered}`);
            answered = Math.max(answered, n);
            firstAnswer();
          } else if (text.startsWith('vdl-refused')) {
            problems.push(`cycle ${cycle}: ${text}`);
          }
        });
        const from = applied + 1;
        const to = applied + PER_CYCLE;
        sendTicks(page, from, to).catch(() => {});
        await Promise.race([flowing, sleep(10000)]);
        await sleep(Math.floor(random() * 400));
        await killApp(app);
        // Every answer that reached this side, even after the kill, is one the program gave.
        const low = answered;
        if (low === applied) problems.push(`cycle ${cycle}: no tick was answered before the kill`);
        kills++;
        acknowledged += low - applied;
        // The next start checks the store against these bounds.
        expected = { low, high: to };
      } finally {
        await app.stop({ keepData: true });
      }
    }
  } finally {
    const seconds = ((Date.now() - started) / 1000).toFixed(1);
    console.log(
      `crash loop: ${kills} kills, ${acknowledged} acknowledged ticks, ${lost} lost, ` +
        `${problems.length} problems, seed ${SEED}, ${seconds} s`,
    );
    for (const p of problems.slice(0, 20)) console.log(`  ${p}`);
    if (problems.length === 0) rmSync(dataHome, { recursive: true, force: true });
    else console.log(`  data folder kept: ${dataHome}`);
  }
  assert.equal(lost, 0, 'acknowledged ticks were lost');
  assert.deepEqual(problems, []);
});
