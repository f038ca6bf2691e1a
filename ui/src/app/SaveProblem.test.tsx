import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// The host as this file sees it: calls answered from `answers` (a function may throw,
// to fail the call), events delivered through `emit`.
const calls: string[] = [];
const answers = new Map<string, (args: unknown) => unknown>();
const listeners = new Map<string, Set<(payload: unknown) => void>>();
vi.mock('../host/bridge', () => ({
  windowLabel: 'main',
  host: {
    call: async (op: string, args: unknown) => {
      calls.push(op);
      const answer = answers.get(op);
      return answer ? answer(args) : null;
    },
    listen: (event: string, handler: (payload: unknown) => void) => {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(handler);
      return () => listeners.get(event)!.delete(handler);
    },
  },
}));
const emit = (event: string, payload: unknown = null) =>
  act(() => listeners.get(event)?.forEach((l) => l(payload)));

const { SaveProblem, quitAfterSaving } = await import('./SaveProblem');

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const failWith = (message: string) => () => {
  throw Object.assign(new Error(message), { code: 'failed' });
};

beforeEach(() => {
  calls.length = 0;
  answers.clear();
});

describe('the save problem notice', () => {
  let host: HTMLDivElement;
  let root: Root;
  beforeEach(async () => {
    host = document.createElement('div');
    document.body.append(host);
    root = createRoot(host);
    await act(async () => root.render(<SaveProblem />));
  });
  afterEach(async () => {
    await act(async () => root.unmount());
    host.remove();
  });
  const notice = () => host.querySelector('[role="alert"]');
  const button = (name: string) =>
    [...host.querySelectorAll('button')].find((b) => b.textContent === name) as HTMLButtonElement;
  const click = (name: string) => act(async () => button(name).click());

  it('appears on a failed write with its reason, stays, and goes when a write succeeds', async () => {
    expect(notice()).toBeNull();
    await emit('library:save-failed', { reason: 'No space left on the disk' });
    expect(notice()?.querySelector('p')?.textContent).toBe(
      "Vandrel can't save your changes: No space left on the disk",
    );
    // A later failure says its own reason.
    await emit('library:save-failed', { reason: 'The disk is read-only' });
    expect(notice()?.textContent).toContain('The disk is read-only');
    await emit('library:saved');
    expect(notice()).toBeNull();
  });

  it('"Try again" saves: a new failure keeps the notice with its reason, a success removes it', async () => {
    await emit('library:save-failed', { reason: 'first' });
    answers.set('library.saveNow', failWith('still failing'));
    await click('Try again');
    expect(calls).toContain('library.saveNow');
    expect(notice()?.textContent).toContain("Vandrel can't save your changes: still failing");
    expect(button('Try again').disabled).toBe(false);

    answers.set('library.saveNow', () => null);
    await click('Try again');
    expect(notice()).toBeNull();
  });

  it('"Open the data folder" asks the host to open it, and the notice stays', async () => {
    await emit('library:save-failed', { reason: 'x' });
    await click('Open the data folder');
    expect(calls).toEqual(['library.openDataFolder']);
    expect(notice()).not.toBeNull();
  });
});

describe('quitAfterSaving', () => {
  const cases: {
    name: string;
    save: (args: unknown) => unknown;
    answer?: string;
    expected: string[];
  }[] = [
    {
      name: 'saved: the window closes without asking',
      save: () => null,
      expected: ['library.saveNow', 'windows.destroy'],
    },
    {
      name: 'not saved, "Quit anyway": the window closes',
      save: failWith('disk full'),
      answer: 'Quit anyway',
      expected: ['library.saveNow', 'dialog.message', 'windows.destroy'],
    },
    {
      name: 'not saved, "Keep the window open": the quit is cancelled',
      save: failWith('disk full'),
      answer: 'Keep the window open',
      expected: ['library.saveNow', 'dialog.message'],
    },
    {
      name: 'not saved, the question dismissed: the quit is cancelled',
      save: failWith('disk full'),
      answer: 'Cancel',
      expected: ['library.saveNow', 'dialog.message'],
    },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      let asked: Record<string, unknown> | undefined;
      answers.set('library.saveNow', c.save);
      answers.set('dialog.message', (args) => {
        asked = args as Record<string, unknown>;
        return c.answer;
      });
      await quitAfterSaving();
      expect(calls).toEqual(c.expected);
      if (c.answer) {
        expect(asked?.text).toContain("Vandrel can't save your changes: disk full");
        expect(asked?.buttons).toEqual({ ok: 'Quit anyway', cancel: 'Keep the window open' });
      }
    });
  }

  it('a second request while the question is open asks nothing more', async () => {
    let answer!: (v: string) => void;
    answers.set('library.saveNow', failWith('disk full'));
    answers.set('dialog.message', () => new Promise<string>((r) => (answer = r)));
    const first = quitAfterSaving();
    await vi.waitFor(() => expect(calls).toContain('dialog.message'));
    await quitAfterSaving();
    answer('Keep the window open');
    await first;
    expect(calls).toEqual(['library.saveNow', 'dialog.message']);
    // Once answered, a new request asks again.
    answers.set('dialog.message', () => 'Quit anyway');
    await quitAfterSaving();
    expect(calls.slice(2)).toEqual(['library.saveNow', 'dialog.message', 'windows.destroy']);
  });
});
