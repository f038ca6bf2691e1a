// Exporting over the host: what an export would carry (counts at once, sizes measured),
// writing an item's web page, a project file, an export folder or a doc's Markdown (with
// progress while attachments are read or copied), and a page's text for a folder.
import { host } from './bridge';

export type ExportKind = 'checklist' | 'doc' | 'project';

/** What the export dialog shows at once (counts and names from the engine). */
export interface ExportPlan {
  name: string;
  /** The items a checklist or doc links to; null when none (or for a project). */
  linked: { names: string[]; tooMuch: boolean; hub: string | null; hubLinks: number } | null;
  /** Files carried by the item alone, and with its linked items. */
  files: { alone: number; linked: number };
  /** The names the save dialogs propose. */
  fileNames: { html: string; vdl: string; md: string };
}

/** The files' sizes, measured by the host off the interface thread. */
export interface ExportSizes {
  bytes: number;
  size: string;
  warning: string | null;
}

export const exchangeHost = {
  exportPlan: (kind: ExportKind, id: string) => host.call<ExportPlan>('exchange.exportPlan', { kind, id }),
  exportSizes: (args: { kind: ExportKind; id: string; linked: boolean; folder: boolean }) =>
    host.call<ExportSizes>('exchange.exportSizes', args),
  /** Writes the project file to `path`; answers the path written. */
  exportProjectFile: (args: { id: string; path: string; attachments: 'embed' | 'leave-out' }) =>
    host.call<string>('exchange.exportProjectFile', args),
  /** Makes the export folder inside `parent`; answers its path. */
  exportFolder: (args: { id: string; parent: string }) => host.call<string>('exchange.exportFolder', args),
  /** Writes the doc as Markdown to `path` (pictures beside it); answers the path. */
  exportMarkdown: (args: { id: string; path: string }) => host.call<string>('exchange.exportMarkdown', args),
  /** Writes the page to `path`; answers the path written. */
  exportPage: (args: {
    kind: ExportKind;
    id: string;
    path: string;
    attachments: 'embed' | 'leave-out';
    kicker?: string;
    /** A checklist or doc with the items it links to, as one page. */
    linked?: boolean;
  }) => host.call<string>('exchange.exportPage', args),
  /** Attachments read so far by the export under way; answers the way to stop listening. */
  onExportProgress: (listener: (p: { done: number; total: number }) => void) =>
    host.listen<{ done: number; total: number }>('export:progress', listener),
  /** The web page of one checklist or doc, with the file name it goes under. */
  pageText: (kind: 'checklist' | 'doc', id: string) =>
    host.call<{ name: string; text: string }>('exchange.pageText', { kind, id }),
};
