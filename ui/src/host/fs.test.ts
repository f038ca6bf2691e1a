import { describe, expect, it } from 'vitest';
import { base64ToBytes, bytesToBase64, localFileUrlFor } from './fs';

describe('localFileUrlFor', () => {
  it.each([
    ['/home/sam/pictures/tent.png', 'linux', 'asset://localhost/home/sam/pictures/tent.png'],
    ['/home/sam/My Plans/plan #2?.pdf', 'linux', 'asset://localhost/home/sam/My%20Plans/plan%20%232%3F.pdf'],
    [
      '/data/été/Überblick 100%.mp4',
      'linux',
      'asset://localhost/data/%C3%A9t%C3%A9/%C3%9Cberblick%20100%25.mp4',
    ],
    ['/odd/back\\slash.txt', 'linux', 'asset://localhost/odd/back%5Cslash.txt'],
    ['/Users/sam//Desktop/', 'macos', 'asset://localhost/Users/sam/Desktop'],
    [
      'C:\\Users\\sam\\Event files\\map.png',
      'windows',
      'asset://localhost/C%3A/Users/sam/Event%20files/map.png',
    ],
  ] as const)('%s on %s', (path, platform, url) => {
    expect(localFileUrlFor(path, platform)).toBe(url);
    // What the host decodes is the path again.
    expect(decodeURIComponent(new URL(url).pathname)).toBe(
      '/' +
        path
          .split(platform === 'windows' ? /[\\/]/ : '/')
          .filter(Boolean)
          .join('/'),
    );
  });
});

describe('base64 of bytes', () => {
  it('round-trips every byte value and large files', () => {
    const every = Uint8Array.from({ length: 256 }, (_, i) => i);
    expect(base64ToBytes(bytesToBase64(every))).toEqual(every);
    expect(bytesToBase64(new Uint8Array([0xff, 0x00, 0x61]))).toBe('/wBh');
    // More bytes than one call may take as arguments.
    const big = new Uint8Array(300_001).map((_, i) => (i * 31) % 251);
    const back = base64ToBytes(bytesToBase64(big));
    expect(back.length).toBe(big.length);
    expect(back.every((b, i) => b === big[i])).toBe(true);
    expect(bytesToBase64(new Uint8Array())).toBe('');
  });
});
