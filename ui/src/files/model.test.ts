import { describe, expect, it } from 'vitest';
import {
  clampZoom,
  folderName,
  isCloudFolder,
  nextFolderState,
  orderFolderFiles,
  pageBitmap,
  pictureFit,
  scrollToKeep,
  type FolderEntry,
  type FolderState,
} from './model';

describe('folder names and cloud folders', () => {
  it.each([
    ['/home/sam/Event/', 'Event'],
    ['C:\\Users\\sam\\Dropbox\\\\', 'Dropbox'],
    ['/', '/'],
  ])('display name of %s', (path, name) => expect(folderName(path)).toBe(name));

  it.each([
    ['/Users/sam/Library/CloudStorage/OneDrive-Acme/Event', true],
    ['C:\\Users\\sam\\Dropbox (Acme)\\Event', true],
    ['/mnt/g/My Drive/Event', true],
    ['/home/sam/Google Drive', true],
    ['/home/sam/boxes/Event', false],
    ['/home/sam/My Drives', false],
    ['/home/sam/dropboxes', false],
  ])('%s is a cloud folder: %s', (path, cloud) => expect(isCloudFolder(path)).toBe(cloud));
});

describe('nextFolderState', () => {
  const entry = (path: string, modifiedAt?: string): FolderEntry => ({
    path,
    name: path,
    folders: [],
    modifiedAt,
  });
  const ok = (files: FolderEntry[], truncated = false): FolderState => ({ status: 'ok', files, truncated });
  const old = ok([entry('a', 't1'), entry('b')]);

  it('keeps the old object when nothing shown changed', () => {
    expect(nextFolderState(old, ok([entry('a', 't1'), { ...entry('b'), createdAt: 'x' }]))).toBe(old);
    const missing: FolderState = { status: 'missing' };
    expect(nextFolderState(missing, { status: 'missing' })).toBe(missing);
  });

  it.each([
    ['a modification time', ok([entry('a', 't2'), entry('b')])],
    ['an added file', ok([entry('a', 't1'), entry('b'), entry('c')])],
    ['the order', ok([entry('b'), entry('a', 't1')])],
    ['truncation', ok([entry('a', 't1'), entry('b')], true)],
    ['the status', { status: 'missing' } as FolderState],
  ])('replaces it when %s changed', (_what, scanned) => {
    expect(nextFolderState(old, scanned)).toBe(scanned);
  });
});

describe('orderFolderFiles', () => {
  const f = (name: string, createdAt?: string, modifiedAt?: string): FolderEntry => ({
    path: `/x/${name}`,
    name,
    folders: [],
    createdAt,
    modifiedAt,
  });
  const files = [f('b10', '2', '1'), f('B2', undefined, '3'), f('a', '1', '3'), f('c', '2')];
  const names = (how: Parameters<typeof orderFolderFiles>[1]) =>
    orderFolderFiles(files, how).map((x) => x.name);

  it('orders by name naturally, creation, and modification either way', () => {
    expect(names('name')).toEqual(['a', 'B2', 'b10', 'c']);
    expect(names('added')).toEqual(['B2', 'a', 'b10', 'c']);
    // Newest first reverses scan order among ties; missing times are the oldest.
    expect(names('recent')).toEqual(['a', 'B2', 'b10', 'c']);
    expect(names('oldest')).toEqual(['c', 'b10', 'B2', 'a']);
  });
});

describe('zoom arithmetic', () => {
  it('never enlarges by fitting and clamps zooms', () => {
    expect(pictureFit(800, 600, 400, 300)).toBe(1);
    expect(pictureFit(800, 600, 1600, 600)).toBe(0.5);
    expect(pictureFit(800, 600, 0, 0)).toBe(1);
    expect(clampZoom(0.1, 0.5)).toBe(0.5);
    expect(clampZoom(0.1, 1.5)).toBe(1);
    expect(clampZoom(20, 0.5)).toBe(8);
  });

  it('keeps the point under the pointer', () => {
    // Pointer 100 px into the area over content point 300 (at scale 1, scrolled 200).
    expect(scrollToKeep(100, 300, 0, 1, 2)).toBe(500);
    expect(scrollToKeep(100, 50, 0, 1, 1)).toBe(0);
  });

  it('caps a page drawing at 16 million pixels', () => {
    expect(pageBitmap(612, 792, 1, 2)).toEqual({
      width: 1224,
      height: 1584,
      drawWidth: 1224,
      drawHeight: 1584,
    });
    const big = pageBitmap(5000, 5000, 1, 1);
    expect(big.drawWidth).toBe(4000);
    expect(big.drawWidth * big.drawHeight).toBeLessThanOrEqual(16_000_000);
  });
});
