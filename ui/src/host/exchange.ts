// Exporting over the host: what an export would carry, writing an item's web page (with
// progress while attachments are read), and a page's text for a folder.
import { host } from './bridge';

export type ExportKind = 'checklist' | 'doc' | 'project';

export interface ExportInfo {
  files: number;
  bytes: number;
  /** The attachments question, or null when the export uses no files. */
  question: string | null;
  title: string;
  dialogTitle: string;
  fileName: string;
}

export const exchangeHost = {
  exportInfo: (kind: ExportKind, id: string) => host.call<ExportInfo>('exchange.exportInfo', { kind, id }),
  /** Writes the page to `path`; answers the path written. */
  exportPage: (args: {
    kind: ExportKind;
    id: string;
    path: string;
    attachments: 'embed' | 'leave-out';
    kicker?: string;
  }) => host.call<string>('exchange.exportPage', args),
  /** Attachments read so far by the export under way; answers the way to stop listening. */
  onExportProgress: (listener: (p: { done: number; total: number }) => void) =>
    host.listen<{ done: number; total: number }>('export:progress', listener),
  /** The web page of one checklist or doc, with the file name it goes under. */
  pageText: (kind: 'checklist' | 'doc', id: string) =>
    host.call<{ name: string; text: string }>('exchange.pageText', { kind, id }),
};
