// The host's file system: whole files by absolute path. Bytes cross the bridge as
// base64; everything else as JSON.
import { host, hostOs, type HostPlatform } from './bridge';

export interface DirEntry {
  name: string;
  /** For a symbolic link, whether what it points to is a file or a folder. */
  isFile: boolean;
  isDirectory: boolean;
  isSymlink: boolean;
}

export interface FileStat {
  isFile: boolean;
  isDirectory: boolean;
  size: number;
  /** Modification time in ms since the epoch, absent when the system does not give it. */
  mtime?: number;
  /** Creation time in ms since the epoch, absent when the system does not give it. */
  birthtime?: number;
}

/** base64 of any bytes (in pieces, so large files do not overflow the call stack). */
export function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  const piece = 0x8000;
  for (let i = 0; i < bytes.length; i += piece) {
    binary += String.fromCharCode.apply(null, Array.from(bytes.subarray(i, i + piece)));
  }
  return btoa(binary);
}

export function base64ToBytes(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export const fs = {
  readBytes: async (path: string): Promise<Uint8Array> =>
    base64ToBytes(await host.call<string>('fs.readBytes', { path })),
  readText: (path: string) => host.call<string>('fs.readText', { path }),
  /** With `createNew`, fails when the file already exists ("File already exists: …"). */
  writeBytes: (path: string, data: Uint8Array, options: { createNew?: boolean } = {}) =>
    host.call<null>('fs.writeBytes', {
      path,
      data: bytesToBase64(data),
      createNew: options.createNew ?? false,
    }),
  writeText: (path: string, text: string) => host.call<null>('fs.writeText', { path, text }),
  /** No failure when the folder already exists. */
  mkdir: (path: string, options: { recursive?: boolean } = {}) =>
    host.call<null>('fs.mkdir', { path, recursive: options.recursive ?? false }),
  list: (path: string) => host.call<DirEntry[]>('fs.list', { path }),
  stat: (path: string) => host.call<FileStat>('fs.stat', { path }),
  exists: (path: string) => host.call<boolean>('fs.exists', { path }),
  copy: (from: string, to: string) => host.call<null>('fs.copy', { from, to }),
  /** 16 lower-case hex digits of SHA-256 over the file's bytes (a file resource's `hash`). */
  contentDigest: (path: string) => host.call<string>('fs.contentDigest', { path }),
};

/**
 * The local-file scheme's address for an absolute path on `platform`: each path
 * segment percent-encoded, so spaces, "#", "?" and non-ASCII names load.
 */
export function localFileUrlFor(path: string, platform: HostPlatform): string {
  const segments = platform === 'windows' ? path.split(/[\\/]/) : path.split('/');
  return (
    'asset://localhost/' +
    segments
      .filter((s) => s !== '')
      .map(encodeURIComponent)
      .join('/')
  );
}

/** The address from which the interface loads the file at `path` (pictures, videos, PDF files). */
export function localFileUrl(path: string): string {
  return localFileUrlFor(path, hostOs.platform);
}
