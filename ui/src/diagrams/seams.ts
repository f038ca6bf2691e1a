// Where the drawing editor meets work that lands beside it: the engine's one-page
// PDF writer, and the draw.io writer and import readers (ui/src/diagrams/import/).
// Each is called from this one place, so wiring it in is one line here.
import type { BinaryFiles } from '@excalidraw/excalidraw/types';
import type { ExcalidrawElement } from '@excalidraw/excalidraw/element/types';

export interface PdfPage {
  /** The bitmap's own size in pixels. */
  imageWidth: number;
  imageHeight: number;
  /** The page size in CSS pixels. */
  pageWidth: number;
  pageHeight: number;
}

/** A one-page PDF showing the JPEG at the page's size. */
export async function wrapJpegAsPdf(_jpeg: Uint8Array, _page: PdfPage): Promise<Uint8Array> {
  throw new Error('Saving a drawing as PDF is not available yet.');
}

/** The draw.io document of the elements, and how many elements it had to leave out. */
export async function drawioDocument(
  _elements: readonly ExcalidrawElement[],
  _files: BinaryFiles,
  _pageName: string,
): Promise<{ text: string; leftOut: number }> {
  throw new Error('Saving a drawing as a draw.io file is not available yet.');
}

/** "Import a diagram": asks for a file and answers its scene and name, or null when cancelled. */
export async function importDiagram(): Promise<{ name: string; scene: unknown } | null> {
  throw new Error('Importing a diagram is not available yet.');
}

/** "Add to Files": stores the file as one of the project's files; false when the user cancelled. */
export async function addDiagramFile(
  _projectId: string,
  _file: { name: string; bytes: Uint8Array; mime: string },
): Promise<boolean> {
  throw new Error('Adding a drawing to Files is not available yet.');
}
