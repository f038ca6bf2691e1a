// The files panel's and viewers' own rules: linked-folder states and their orders, and
// the zoom arithmetic. Pure functions. Which files open in the in-app viewer and the
// "keep both" names are the engine's rules, asked over the host.
import { compareNames } from '../kit/names';
import { lastComponent } from '../kit/paths';
import type { Arrangement } from '../library/prefs';

/** The in-app viewers, by the names the engine gives them. */
export type ViewerKind = 'video' | 'image' | 'pdf';

/** A linked folder's display name. */
export const folderName = lastComponent;

// ---- Linked folders ----

export interface FolderEntry {
  path: string;
  name: string;
  folders: string[];
  modifiedAt?: string;
  createdAt?: string;
}

export type FolderState =
  { status: 'reading' } | { status: 'missing' } | { status: 'ok'; files: FolderEntry[]; truncated: boolean };

/**
 * The state after a scan: the old object itself when nothing that is shown changed (same
 * truncation, same paths and modification times in order), so nothing redraws.
 */
export function nextFolderState(old: FolderState | undefined, scanned: FolderState): FolderState {
  if (!old || old.status !== 'ok' || scanned.status !== 'ok') {
    return old && old.status === scanned.status && scanned.status !== 'ok' ? old : scanned;
  }
  if (old.truncated !== scanned.truncated || old.files.length !== scanned.files.length) return scanned;
  for (let i = 0; i < old.files.length; i++) {
    const a = old.files[i];
    const b = scanned.files[i];
    if (a.path !== b.path || a.modifiedAt !== b.modifiedAt) return scanned;
  }
  return old;
}

const cloudComponents =
  /^(dropbox|google drive|googledrive|onedrive|icloud drive|iclouddrive|box|box sync)( .*)?$/;

/** Whether a linked folder is kept in sync by a cloud service, judged by its path. */
export function isCloudFolder(path: string): boolean {
  const p = path.replace(/\\/g, '/').toLowerCase();
  if (p.includes('/library/cloudstorage/') || p.includes('/library/mobile documents/')) return true;
  return p.split('/').some((c) => cloudComponents.test(c) || c === 'my drive' || c === 'shared drives');
}

/** A linked folder's files in the chosen order (stable; missing times count as oldest). */
export function orderFolderFiles(files: readonly FolderEntry[], how: Arrangement): FolderEntry[] {
  const indexed = files.map((f, i) => ({ f, i }));
  const time = (t?: string) => t ?? '';
  const byTime = (key: 'createdAt' | 'modifiedAt', newestFirst: boolean) =>
    indexed.sort((a, b) => {
      const c = time(a.f[key]) < time(b.f[key]) ? -1 : time(a.f[key]) > time(b.f[key]) ? 1 : 0;
      if (c !== 0) return newestFirst ? -c : c;
      return newestFirst ? b.i - a.i : a.i - b.i;
    });
  switch (how) {
    case 'added':
      byTime('createdAt', false);
      break;
    case 'recent':
      byTime('modifiedAt', true);
      break;
    case 'oldest':
      byTime('modifiedAt', false);
      break;
    default:
      indexed.sort((a, b) => compareNames(a.f.name, b.f.name) || a.i - b.i);
  }
  return indexed.map((x) => x.f);
}

// ---- Zoom ----

export const maxZoom = 8;

/** A requested zoom clamped to [min(fit, 1), 8]. */
export function clampZoom(requested: number, fit: number): number {
  return Math.min(maxZoom, Math.max(Math.min(fit, 1), requested));
}

/** A picture's fit scale in an area: never enlarges; 1 when the picture has no size. */
export function pictureFit(areaW: number, areaH: number, w: number, h: number): number {
  if (!(w > 0) || !(h > 0)) return 1;
  return Math.min(1, areaW / w, areaH / h);
}

/** The PDF column's fit scale: at most 2, 1 when the sizes are not positive. */
export function pdfFit(areaW: number, widest: number): number {
  const room = areaW - 48;
  if (!(room > 0) || !(widest > 0)) return 1;
  return Math.min(2, room / widest);
}

/** The scroll offset that keeps the content point under the pointer after a zoom. */
export function scrollToKeep(
  pointerInArea: number,
  pointerFromContent: number,
  contentOffset: number,
  oldScale: number,
  newScale: number,
): number {
  const point = pointerFromContent / oldScale;
  return Math.max(0, contentOffset + point * newScale - pointerInArea);
}

/** A page's bitmap size at a scale, and the drawing size under the 16-million-pixel cap. */
export function pageBitmap(w: number, h: number, scale: number, ratio: number) {
  const bw = Math.max(1, Math.round(w * scale * ratio));
  const bh = Math.max(1, Math.round(h * scale * ratio));
  const area = bw * bh;
  const cap = 16_000_000;
  if (area <= cap) return { width: bw, height: bh, drawWidth: bw, drawHeight: bh };
  const k = Math.sqrt(cap / area);
  return {
    width: bw,
    height: bh,
    drawWidth: Math.max(1, Math.floor(bw * k)),
    drawHeight: Math.max(1, Math.floor(bh * k)),
  };
}

/** A centring margin snapped to device pixels. */
export function centring(outer: number, inner: number, ratio: number): number {
  return Math.max(0, Math.floor(((outer - inner) / 2) * ratio) / ratio);
}
