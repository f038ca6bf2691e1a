// The export dialog's words: the formats each kind of item offers, in the order shown
// (the first preselected), and the labels and hints of its two switches.
import type { ExportKind } from '../../host/exchange';

export type FormatId = 'page' | 'markdown' | 'projectFile' | 'folder';

export interface Format {
  id: FormatId;
  name: string;
  description: string;
}

export const formatsOf: Record<ExportKind, readonly Format[]> = {
  checklist: [
    {
      id: 'page',
      name: 'Web page (.html)',
      description: 'Works through like it does here — ticks and all — in any browser.',
    },
  ],
  doc: [
    {
      id: 'page',
      name: 'Web page (.html)',
      description: 'Looks like it does here, and opens in any browser.',
    },
    {
      id: 'markdown',
      name: 'Markdown (.md)',
      description: 'Plain text any editor opens, and imports back in.',
    },
  ],
  project: [
    {
      id: 'projectFile',
      name: 'Project file (.vdl)',
      description: 'Everything, to open in Vandrel on another computer.',
    },
    {
      id: 'page',
      name: 'Web page (.html)',
      description: 'Every checklist and doc in one page anyone can open.',
    },
    {
      id: 'folder',
      name: 'Folder',
      description: 'The web page with its files beside it — for a project with large files.',
    },
  ],
};

const plural = (n: number) => (n === 1 ? '' : 's');

export function linkedLabel(count: number): string {
  return `Include the ${count} item${plural(count)} this links to`;
}

/** The first six names, then how many more, then what the switch does. */
export function linkedHint(names: readonly string[], on: boolean): string {
  const shown = names.slice(0, 6).join(', ');
  const more = names.length > 6 ? `, and ${names.length - 6} more` : '';
  const what = on
    ? 'They come as pages in the same file, so the links work.'
    : 'Left out, links to them become plain words.';
  return `${shown}${more}. ${what}`;
}

export function tooMuchWarning(hub: string | null, hubLinks: number): string {
  const through =
    hub !== null && hubLinks > 2
      ? ` — most of it comes through “${hub}”, which links to ${hubLinks} items`
      : '';
  return (
    `That's a lot to bring along${through}. Links that point at a few specific docs, rather than one that ` +
    'leads everywhere, keep an export small. For everything, export the whole project from the project menu.'
  );
}

export function filesLabel(count: number, size: string | null): string {
  return `Include ${count} attached file${plural(count)}${size === null ? '' : ` (${size})`}`;
}

export function filesHint(on: boolean): string {
  return on
    ? "They travel inside the file, so it works on any computer — it's just bigger."
    : "Left out, they're named but can't be opened from the export.";
}

/** "Exporting… 40%" while attachments are read or copied; null when there is nothing to count. */
export function progressText(done: number, total: number): string | null {
  if (!(total > 0)) return null;
  return `Exporting… ${Math.min(100, Math.floor((100 * done) / total))}%`;
}
