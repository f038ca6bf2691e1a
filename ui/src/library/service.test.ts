import { afterEach, describe, expect, it, vi } from 'vitest';

const calls: string[] = [];
const answers = new Map<string, unknown>();
vi.mock('../host/bridge', () => ({
  host: {
    call: async (op: string) => {
      calls.push(op);
      return answers.get(op);
    },
  },
}));

import { libraryService } from './service';

afterEach(() => {
  calls.length = 0;
  answers.clear();
  vi.unstubAllGlobals();
});

describe('libraryService.load', () => {
  it('fetches the library from the address the host names and parses it once', async () => {
    answers.set('library.open', { status: 'ok', snapshot: 'library-snapshot/t0k', notices: ['rebuilt'] });
    const fetched: string[] = [];
    vi.stubGlobal('fetch', async (url: string) => {
      fetched.push(url);
      // A lone surrogate arrives as its escape and stays one, as the host wrote it.
      return new Response('{"projects":[{"name":"a\\ud800"}]}', { status: 200 });
    });
    const r = await libraryService.load<{ projects: { name: string }[] }>();
    expect(calls).toEqual(['library.open']);
    expect(fetched).toHaveLength(1);
    expect(new URL(fetched[0]).pathname).toBe('/library-snapshot/t0k');
    expect(r).toEqual({ status: 'ok', library: { projects: [{ name: 'a\ud800' }] }, notices: ['rebuilt'] });
  });

  it('passes an unreadable store through and fetches nothing', async () => {
    const unreadable = {
      status: 'unreadable',
      message: 'bad',
      file: '/d/vandrel.json',
      backupDate: '2026-12-14',
    };
    answers.set('library.startEmpty', unreadable);
    const fetch = vi.fn();
    vi.stubGlobal('fetch', fetch);
    expect(await libraryService.startEmpty()).toEqual(unreadable);
    expect(fetch).not.toHaveBeenCalled();
  });

  it('fails when the library cannot be fetched', async () => {
    answers.set('library.restoreBackup', { status: 'ok', snapshot: 'library-snapshot/gone' });
    vi.stubGlobal('fetch', async () => new Response('', { status: 404 }));
    await expect(libraryService.restoreBackup()).rejects.toThrow('could not be fetched (404)');
  });
});
