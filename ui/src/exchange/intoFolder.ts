// Items dragged from the sidebar onto a linked folder: checklists and docs become their
// web pages, drawings their scene or PDF (the drawings' own builder), then the files
// side copies the file in with its Replace / Keep both question.
import { exchangeHost } from '../host/exchange';
import { setExportIntoFolder, type ExportIntoFolder, type FileToWrite } from '../files';

/** The page of one checklist or doc, as the file a folder receives. */
export async function pageIntoFolder(kind: 'checklist' | 'doc', id: string): Promise<FileToWrite> {
  const page = await exchangeHost.pageText(kind, id);
  return { name: page.name, source: { text: page.text } };
}

/** Connects the files side's folder exports; `diagram` builds a drawing's file. */
export function connectFolderExports(diagram: (id: string, folder: string) => Promise<FileToWrite | null>) {
  const build: ExportIntoFolder = (item, folder) =>
    item.kind === 'diagram' ? diagram(item.id, folder) : pageIntoFolder(item.kind, item.id);
  setExportIntoFolder(build);
}
