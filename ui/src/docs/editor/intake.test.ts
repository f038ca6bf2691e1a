import { beforeEach, describe, expect, it, vi } from 'vitest';

// The host's answers, written so each shows which call made it.
const calls: string[] = [];
vi.mock('../../host/pictures', () => ({
  pictures: {
    store: async (data: Uint8Array, name: string) => (
      calls.push(`store ${name} ${data.length}`),
      `images/h-${name}`
    ),
    storeFromFile: async (path: string, name: string) => (
      calls.push(`storeFromFile ${path} ${name}`),
      `images/p-${name}`
    ),
  },
  markdownText: {
    picture: async (alt: string, target: string) => `![${alt}](${target})`,
    fileLink: async (label: string, target: string) => `[${label}](${target})`,
    pastedPictureName: async (_name: string, mime: string) => `pasted image.${mime.split('/')[1]}`,
  },
}));

const { markdownFor, intakeFailure } = await import('./intake');

const file = (name: string, type: string, path?: string) =>
  // jsdom's File has no arrayBuffer(); Chromium's has.
  Object.assign(new File(['abc'], name, { type }), {
    arrayBuffer: async () => new TextEncoder().encode('abc').buffer,
    ...(path ? { path } : {}),
  });
const attach = async (paths: string[]) => (
  calls.push(`attach ${paths.join(', ')}`),
  paths.map((p, i) => ({ id: `r${i}`, kind: 'file', label: p.split('/').pop()!, target: `attachments/${i}` }))
);

beforeEach(() => {
  calls.length = 0;
});

describe('taking files into the editor', () => {
  it.each([
    [
      'a picture path is stored from its file and placed under its name without extension',
      [{ path: '/home/u/Stage Plan.PNG' }],
      ['![Stage Plan](images/p-Stage Plan.PNG)'],
      ['storeFromFile /home/u/Stage Plan.PNG Stage Plan.PNG'],
    ],
    [
      'another path is attached and linked',
      [{ path: '/home/u/run sheet.txt' }],
      ['[run sheet.txt](attachments/0)'],
      ['attach /home/u/run sheet.txt'],
    ],
    [
      'pictures come first, then the files, attached in one call',
      [{ path: '/a/notes.pdf' }, { path: '/a/map.jpg' }, { path: '/a/list.csv' }],
      ['![map](images/p-map.jpg)', '[notes.pdf](attachments/0)', '[list.csv](attachments/1)'],
      ['storeFromFile /a/map.jpg map.jpg', 'attach /a/notes.pdf, /a/list.csv'],
    ],
    [
      'a picture the page holds is stored by its bytes',
      [{ file: file('photo.webp', 'image/webp') }],
      ['![photo](images/h-photo.webp)'],
      ['store photo.webp 3'],
    ],
    [
      'a dropped file with the path Qt gives it is attached by that path',
      [{ file: file('plan.docx', 'application/msword', '/d/plan.docx') }],
      ['[plan.docx](attachments/0)'],
      ['attach /d/plan.docx'],
    ],
    [
      'a pasted picture is stored under the name the engine gives it; a pasted file keeps its own',
      [
        { file: file('image.png', 'image/png'), pasted: true },
        { file: file('a.txt', 'text/plain', '/a.txt'), pasted: true },
      ],
      ['![pasted image](images/h-pasted image.png)', '[a.txt](attachments/0)'],
      ['store pasted image.png 3', 'attach /a.txt'],
    ],
    [
      'a file without a path cannot be attached and is left out',
      [{ file: file('blob.bin', 'application/octet-stream') }],
      [],
      [],
    ],
    [
      'a picked path is a picture even without a picture extension',
      [{ path: '/a/scan', picture: true }],
      ['![scan](images/p-scan)'],
      ['storeFromFile /a/scan scan'],
    ],
    [
      'a folder named like a picture does not make its file one',
      [{ path: '/a/shots.png/readme' }],
      ['[readme](attachments/0)'],
      ['attach /a/shots.png/readme'],
    ],
  ])('%s', async (_, items, blocks, seen) => {
    expect(await markdownFor(items, attach)).toEqual(blocks);
    expect(calls).toEqual(seen);
  });

  it('places pictures but links nothing where the page cannot attach files', async () => {
    expect(await markdownFor([{ path: '/a/x.gif' }, { path: '/a/y.txt' }])).toEqual(['![x](images/p-x.gif)']);
  });

  it.each([
    [[{ path: '/a/x.png' }], "Couldn't add that image"],
    [[{ file: file('a.png', 'image/png') }, { path: '/a/b.jpg' }], "Couldn't add those images"],
    [[{ path: '/a/x.png' }, { path: '/a/y.txt' }], "Couldn't add those files"],
  ])('says what could not be added: %j', (items, text) => {
    expect(intakeFailure(items)).toBe(text);
  });
});
