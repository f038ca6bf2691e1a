// The one way a file becomes Markdown in the editor, whether it was pasted, dropped on
// the page, dropped from the computer (the host hands over paths) or picked with
// "Insert an image". Pictures are stored in the data folder by content and placed;
// other files are attached to the project and linked; each lands in a block of its
// own, pictures first. The Markdown and the stored names are the engine's.
import type { Resource } from '../../library/types';
import { isPicturePath, lastComponent } from '../../kit/paths';
import { markdownText, pictures } from '../../host/pictures';
import { baseName } from './commands';

/**
 * Something arriving in the editor: a file the page holds (pasted, or dropped on the
 * page), or a path on the computer; a path is a picture by its extension unless said.
 * Pasted pictures carry a name like "image.png": the engine names them instead.
 */
export type Incoming = { file: File; pasted?: boolean } | { path: string; picture?: boolean };

/** Attaches files on the computer to the project (the library context's attachFiles). */
export type Attach = (paths: string[]) => Promise<Resource[]>;

/** The absolute path Qt WebEngine gives dropped files, when it does. */
function pathOf(file: File): string | null {
  const p = (file as File & { path?: string }).path;
  return typeof p === 'string' && p ? p : null;
}

function isPicture(item: Incoming): boolean {
  if ('file' in item) return item.file.type.startsWith('image/');
  return item.picture ?? isPicturePath(item.path);
}

async function placePicture(item: Incoming): Promise<string> {
  if ('file' in item) {
    const f = item.file;
    const name = item.pasted ? await markdownText.pastedPictureName(f.name, f.type) : f.name;
    const target = await pictures.store(new Uint8Array(await f.arrayBuffer()), name);
    return markdownText.picture(baseName(name), target);
  }
  const name = lastComponent(item.path) || 'image';
  const target = await pictures.storeFromFile(item.path, name);
  return markdownText.picture(baseName(name), target);
}

/**
 * The Markdown blocks for what arrived: the pictures placed, then the other files
 * linked. Files the project cannot attach (no path, or no `attach`) are left out.
 */
export async function markdownFor(items: readonly Incoming[], attach?: Attach): Promise<string[]> {
  const blocks: string[] = [];
  for (const item of items.filter(isPicture)) blocks.push(await placePicture(item));
  const paths = items
    .filter((i) => !isPicture(i))
    .map((i) => ('file' in i ? pathOf(i.file) : i.path))
    .filter((p): p is string => !!p);
  if (paths.length && attach) {
    for (const r of await attach(paths)) blocks.push(await markdownText.fileLink(r.label, r.target));
  }
  return blocks;
}

/** What the user is told when taking the files failed. */
export function intakeFailure(items: readonly Incoming[]): string {
  if (!items.every(isPicture)) return "Couldn't add those files";
  return items.length > 1 ? "Couldn't add those images" : "Couldn't add that image";
}

/** Files a paste or drop carries, or none when it carries plain text that is not blank. */
export function filesOf(data: DataTransfer | null): File[] {
  if (!data) return [];
  const text = data.getData('text/plain');
  if (text && text.trim() !== '') return [];
  const files = Array.from(data.files ?? []);
  if (files.length) return files;
  const out: File[] = [];
  for (const item of Array.from(data.items ?? [])) {
    if (item.kind !== 'file') continue;
    const f = item.getAsFile();
    if (f) out.push(f);
  }
  return out;
}
