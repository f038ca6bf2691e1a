// Where the drawing editor meets work that lands beside it: the engine's one-page
// PDF writer, and the draw.io writer and import readers (ui/src/diagrams/import/).
// Each is called from this one place, so wiring it in is one line here.
import type { BinaryFiles } from '@excalidraw/excalidraw/types';
import type { ExcalidrawElement } from '@excalidraw/excalidraw/element/types';
import { filesHost } from '../host/files';
import { askThreeWay } from '../host/conventions';
import { base64ToBytes, bytesToBase64 } from '../host/fs';
import type { LibraryOps } from '../library/ops';
import type { Project } from '../library/types';
import { drawioFileContent } from './import/drawioExport';
import { importDiagramFromFile, showImportNotices } from './import/importDiagram';

export interface PdfPage {
  /** The bitmap's own size in pixels. */
  imageWidth: number;
  imageHeight: number;
  /** The page size in CSS pixels. */
  pageWidth: number;
  pageHeight: number;
}

/** A one-page PDF showing the JPEG at the page's size. */
export async function wrapJpegAsPdf(jpeg: Uint8Array, page: PdfPage): Promise<Uint8Array> {
  const pdf = await filesHost.pdfWrap({ jpeg: bytesToBase64(jpeg), ...page });
  if (!pdf) throw new Error('The PDF writer answered nothing');
  return base64ToBytes(pdf);
}

/** The draw.io document of the elements, and how many elements it had to leave out. */
export async function drawioDocument(
  elements: readonly ExcalidrawElement[],
  files: BinaryFiles,
  pageName: string,
): Promise<{ text: string; leftOut: number }> {
  const { text, skipped } = await drawioFileContent(elements, files as never, pageName);
  return { text, leftOut: skipped };
}

/** "Import a diagram": asks for a file and answers its scene and name, or null when cancelled. */
export async function importDiagram(): Promise<{ name: string; scene: unknown } | null> {
  const imported = await importDiagramFromFile();
  if (!imported) return null;
  // The notice about pages left behind shows over the opened drawing.
  window.setTimeout(() => void showImportNotices(imported.skippedPages), 0);
  return { name: imported.name, scene: imported.scene };
}

/** "Add to Files": stores the file as one of the project's files; false when the user cancelled. */
export async function addDiagramFile(
  ops: LibraryOps,
  project: Project,
  file: { name: string; bytes: Uint8Array; mime: string },
): Promise<boolean> {
  let name = file.name;
  let replacedId: string | null = null;
  const clash = await filesHost.diagramFileClash(project, name);
  if (clash) {
    const answer = await askThreeWay(clash.message, {
      title: clash.title,
      yesLabel: clash.ok,
      noLabel: clash.other,
      cancelLabel: clash.cancel,
    });
    if (answer === 'cancel') return false;
    if (answer === 'yes') replacedId = clash.existing.id;
    else name = clash.keepBoth;
  }
  const added = await filesHost.attachBytes(name, bytesToBase64(file.bytes));
  await ops.addStoredDiagramFile(project.id, [added], replacedId);
  return true;
}
