import { beforeEach, describe, expect, it, vi } from 'vitest';

const calls: Array<[string, unknown]> = [];
let answers: unknown[] = [];
let pressed = 'Cancel';
const shown: unknown[] = [];

vi.mock('./bridge', () => ({
  host: {
    call: (op: string, args: unknown) => {
      if (op === 'dialog.message') {
        shown.push(args);
        return Promise.resolve(pressed);
      }
      calls.push([op, args]);
      return Promise.resolve(answers.shift() ?? null);
    },
  },
}));

const { opener } = await import('./opener');

const question = {
  needsConfirm: true,
  name: 'setup.sh',
  title: 'Open a program?',
  message: '“setup.sh” is a program. Opening it runs it on this computer.',
  kind: 'warning',
  ok: 'Run it',
  cancel: 'Cancel',
};

describe('opener.openPath', () => {
  beforeEach(() => {
    calls.length = 0;
    shown.length = 0;
    answers = [];
  });

  it('opens a document at once, asking nothing', async () => {
    expect(await opener.openPath('/plans/site.pdf')).toBe(true);
    expect(calls).toEqual([['opener.openPath', { path: '/plans/site.pdf' }]]);
    expect(shown).toEqual([]);
  });

  it.each([
    ['Run it', true],
    ['Cancel', false],
  ])('asks before running a program; pressing %s runs it: %s', async (button, runs) => {
    answers = [question];
    pressed = button;
    expect(await opener.openPath('/tmp/setup.sh')).toBe(runs);
    expect(shown).toEqual([
      {
        text: question.message,
        title: 'Open a program?',
        kind: 'warning',
        buttons: { ok: 'Run it', cancel: 'Cancel' },
      },
    ]);
    expect(calls).toEqual([
      ['opener.openPath', { path: '/tmp/setup.sh' }],
      ...(runs ? [['opener.openPath', { path: '/tmp/setup.sh', confirmed: true }]] : []),
    ]);
  });
});
