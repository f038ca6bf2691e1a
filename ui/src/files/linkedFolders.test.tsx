import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FolderState } from './model';

// Scans answer when the test says so.
const pending: { path: string; resolve: (s: FolderState) => void }[] = [];
vi.mock('../host/files', () => ({
  filesHost: {
    scanFolder: (path: string) => new Promise<FolderState>((resolve) => pending.push({ path, resolve })),
  },
}));

const { folderStates, linkedFolderChanged, useLinkedFolderScans } = await import('./linkedFolders');

function Scans({ id, folders }: { id: string; folders: string[] }) {
  useLinkedFolderScans(id, folders);
  return null;
}

const ok = (paths: string[], modifiedAt = 't1'): FolderState => ({
  status: 'ok',
  truncated: false,
  files: paths.map((p) => ({ path: p, name: p, folders: [], modifiedAt })),
});

describe('linked folder scans', () => {
  let root: ReturnType<typeof createRoot>;
  beforeEach(() => {
    (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
    pending.length = 0;
    root = createRoot(document.createElement('div'));
  });
  afterEach(() => act(() => root.unmount()));

  const answer = async (i: number, state: FolderState) => {
    await act(async () => {
      pending[i].resolve(state);
      await Promise.resolve();
    });
  };

  it('reads each folder, never twice at once, and keeps an unchanged result untouched', async () => {
    await act(async () => root.render(<Scans id="p" folders={['/a', '/b']} />));
    expect(folderStates.get()).toEqual({ '/a': { status: 'reading' }, '/b': { status: 'reading' } });
    expect(pending.map((p) => p.path)).toEqual(['/a', '/b']);

    // A rescan request while /a is still being read starts nothing new for it.
    window.dispatchEvent(new Event(linkedFolderChanged));
    expect(pending.map((p) => p.path)).toEqual(['/a', '/b']);

    await answer(0, ok(['/a/x']));
    await answer(1, { status: 'missing' });
    const first = folderStates.get();
    expect(first['/a']).toEqual(ok(['/a/x']));
    expect(first['/b']).toEqual({ status: 'missing' });

    // Focus reads both again; the same listing keeps the very same objects.
    window.dispatchEvent(new Event('focus'));
    expect(pending.slice(2).map((p) => p.path)).toEqual(['/a', '/b']);
    await answer(2, ok(['/a/x']));
    await answer(3, { status: 'missing' });
    expect(folderStates.get()).toBe(first);

    // A changed modification time replaces the state.
    window.dispatchEvent(new Event(linkedFolderChanged));
    await answer(4, ok(['/a/x'], 't2'));
    expect(folderStates.get()['/a']).toEqual(ok(['/a/x'], 't2'));
  });

  it('drops results that arrive after the folder list changed', async () => {
    await act(async () => root.render(<Scans id="p" folders={['/a']} />));
    await act(async () => root.render(<Scans id="p" folders={['/c']} />));
    await answer(0, ok(['/a/late']));
    expect(folderStates.get()).toEqual({ '/c': { status: 'reading' } });
    await answer(1, ok(['/c/y']));
    expect(folderStates.get()).toEqual({ '/c': ok(['/c/y']) });
  });
});
