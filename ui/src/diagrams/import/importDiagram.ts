// "Import a diagram": the open dialog, the engine's readers, and the conversions only the
// drawing component can do (element skeletons into elements, Mermaid text into elements,
// a picture's embedded scene). The editor lists and opens what this answers.
import {
  diagrams,
  type DiagramImport,
  type ElementSkeleton,
  type Scene,
  type SceneFiles,
} from '../../host/diagramIo';
import { dialog } from '../../host/dialog';
import { base64ToBytes } from '../../host/fs';
import { errorText, reportError } from '../../host/conventions';
import { untitledDiagram } from '../rules';

export const IMPORT_MENU_LABEL = 'Import a diagram';
export const IMPORT_MENU_DETAIL = 'Excalidraw, draw.io or Mermaid, or a PNG or SVG with its drawing inside';
export const IMPORT_DIALOG_TITLE = 'Import a diagram';
export const IMPORT_FILTER_NAME = 'Diagrams';
export const IMPORT_ERROR_TITLE = "Couldn't import that diagram";
export const IMPORT_ERROR_LOG = 'Could not import the diagram';
export const FIRST_PAGE_TITLE = 'Imported the first page';

/** The notice shown when a draw.io file had more pages than the one imported. */
export function firstPageNotice(pages: number): string {
  return `Only the first page came in. The file has ${pages} pages — save each one from draw.io as its own file to bring the others in.`;
}

/** The parts of the drawing component the import needs (passed in by tests). */
export interface DrawingComponent {
  convertToExcalidrawElements(
    skeletons: readonly ElementSkeleton[],
    opts?: { regenerateIds: boolean },
  ): readonly unknown[];
  loadFromBlob(
    blob: Blob,
    localAppState: null,
    localElements: null,
  ): Promise<{ elements: readonly unknown[]; appState: { viewBackgroundColor?: unknown }; files?: unknown }>;
}

/** Mermaid text to element skeletons (and, for charts drawn as pictures, their files). */
export type MermaidConverter = (
  text: string,
) => Promise<{ elements: readonly ElementSkeleton[]; files?: SceneFiles | null }>;

export interface ImportTools {
  component?: () => Promise<DrawingComponent>;
  mermaid?: () => Promise<MermaidConverter>;
}

const loadComponent = async (): Promise<DrawingComponent> =>
  (await import('@excalidraw/excalidraw')) as unknown as DrawingComponent;

// Only loaded when a Mermaid file is imported: the converter brings the whole of Mermaid.
const loadMermaid = async (): Promise<MermaidConverter> => {
  const { parseMermaidToExcalidraw } = await import('@excalidraw/mermaid-to-excalidraw');
  return parseMermaidToExcalidraw as unknown as MermaidConverter;
};

/** The message for a Mermaid chart the converter refused. */
export function mermaidFailure(error: unknown): string {
  const base = "That Mermaid chart couldn't be read.";
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  const firstLine = message.split('\n')[0].trim();
  return firstLine ? `${base} ${firstLine}` : base;
}

function sceneOf(elements: readonly unknown[], viewBackgroundColor: string, files: SceneFiles): Scene {
  return { type: 'excalidraw', version: 2, elements, appState: { viewBackgroundColor }, files };
}

function isLive(element: unknown): boolean {
  return !(element && typeof element === 'object' && (element as { isDeleted?: unknown }).isDeleted === true);
}

// draw.io's texts are read as the component's "Helvetica" family, which has no font of
// its own here and falls back to a serif; they take the drawings' sans-serif instead.
const readAsHelvetica = 2;
const drawingSans = 6;

/** The descriptions with their texts and labels in the drawing fonts. */
export function inDrawingFonts<T>(descriptions: readonly T[]): T[] {
  const fix = (o: unknown): unknown => {
    if (!o || typeof o !== 'object') return o;
    const rec = o as Record<string, unknown>;
    let out = rec;
    if (rec.fontFamily === readAsHelvetica) out = { ...out, fontFamily: drawingSans };
    if (rec.label && typeof rec.label === 'object') out = { ...out, label: fix(rec.label) };
    return out;
  };
  return descriptions.map((d) => fix(d) as T);
}

export interface ImportedScene {
  scene: Scene;
  skippedPages: number;
}

/** Turns what the engine read into a scene, with the drawing component's help. */
export async function sceneFromImport(read: DiagramImport, tools: ImportTools = {}): Promise<ImportedScene> {
  const component = tools.component ?? loadComponent;
  switch (read.kind) {
    case 'excalidraw':
      return { scene: read.scene, skippedPages: 0 };
    case 'drawio': {
      const { convertToExcalidrawElements } = await component();
      const elements = convertToExcalidrawElements(inDrawingFonts(read.descriptions), {
        regenerateIds: false,
      });
      return { scene: sceneOf(elements, '#ffffff', {}), skippedPages: read.skippedPages };
    }
    case 'mermaid': {
      const convert = await (tools.mermaid ?? loadMermaid)();
      let converted: Awaited<ReturnType<MermaidConverter>>;
      try {
        converted = await convert(read.text);
      } catch (e) {
        throw new Error(mermaidFailure(e));
      }
      const { convertToExcalidrawElements } = await component();
      const elements = convertToExcalidrawElements(converted.elements, { regenerateIds: true });
      return { scene: sceneOf(elements, '#ffffff', converted.files ?? {}), skippedPages: 0 };
    }
    case 'excalidraw-in-picture': {
      const { loadFromBlob } = await component();
      const blob = new Blob([base64ToBytes(read.data) as BlobPart], { type: read.mimeType });
      const loaded = await loadFromBlob(blob, null, null);
      const background = loaded.appState?.viewBackgroundColor;
      const files = loaded.files && typeof loaded.files === 'object' ? (loaded.files as SceneFiles) : {};
      return {
        scene: sceneOf(
          loaded.elements.filter(isLive),
          typeof background === 'string' ? background : '#ffffff',
          files,
        ),
        skippedPages: 0,
      };
    }
  }
}

export interface ImportedDiagram extends ImportedScene {
  /** From the file's name; "Untitled diagram" when that leaves nothing. */
  name: string;
}

/**
 * Shows the open dialog, reads the chosen file and converts it. Null when cancelled or when
 * the import failed (the failure is logged and shown in the error dialog). The caller makes
 * the drawing id, lists the drawing, opens the editor on it as new, and then calls
 * showImportNotices.
 */
export async function importDiagramFromFile(tools: ImportTools = {}): Promise<ImportedDiagram | null> {
  const extensions = await diagrams.importExtensions();
  const path = await dialog.open({
    title: IMPORT_DIALOG_TITLE,
    multiple: false,
    filters: [{ name: IMPORT_FILTER_NAME, extensions }],
  });
  if (typeof path !== 'string') return null;
  try {
    const read = await diagrams.importFile(path);
    const imported = await sceneFromImport(read, tools);
    return { ...imported, name: read.name || untitledDiagram };
  } catch (e) {
    console.error(IMPORT_ERROR_LOG, e);
    await reportError(IMPORT_ERROR_TITLE, errorText(e));
    return null;
  }
}

/** After the imported drawing is open: tells the user when pages were left behind. */
export async function showImportNotices(skippedPages: number): Promise<void> {
  if (skippedPages <= 0) return;
  await dialog.message(firstPageNotice(skippedPages + 1), { title: FIRST_PAGE_TITLE, kind: 'info' });
}
