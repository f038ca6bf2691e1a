// A drawing's files and renderings: loading and saving the scene with its two
// previews, the shape library, and the files made from a drawing (PNG, PDF, SVG,
// the Excalidraw file) for "Add to Files" and "Save to your computer". The drawing
// component is loaded only when something is rendered, so importing this module
// costs the main window nothing.
import type { ExcalidrawElement } from '@excalidraw/excalidraw/element/types';
import type { AppState, BinaryFiles, LibraryItems } from '@excalidraw/excalidraw/types';
import { diagramsHost } from '../host/diagrams';
import { events } from '../host/ops';
import { bumpImageVersion } from '../docs/prose/imageVersion';
import { bitmapSize, elementsInScope, live } from './rules';
import { drawioDocument, wrapJpegAsPdf } from './seams';

export type Elements = readonly ExcalidrawElement[];
export type ViewState = Partial<AppState>;

/** A scene as stored in "{id}.excalidraw". */
export interface StoredScene {
  type: 'excalidraw';
  version: 2;
  elements: ExcalidrawElement[];
  appState: { viewBackgroundColor: string; [key: string]: unknown };
  files: BinaryFiles;
}

export const excalidraw = () => import('@excalidraw/excalidraw');

export const padding = 12;

/** The scene when the value has the stored shape, else null (a broken file opens empty). */
export function sceneOf(value: unknown): StoredScene | null {
  if (!value || typeof value !== 'object' || Array.isArray(value)) return null;
  const v = value as Record<string, unknown>;
  if (!Array.isArray(v.elements)) return null;
  if (
    !v.elements.every((e) => e && typeof e === 'object' && typeof (e as { type?: unknown }).type === 'string')
  )
    return null;
  const files =
    v.files && typeof v.files === 'object' && !Array.isArray(v.files) ? (v.files as BinaryFiles) : {};
  const appState =
    v.appState && typeof v.appState === 'object' && !Array.isArray(v.appState)
      ? (v.appState as StoredScene['appState'])
      : { viewBackgroundColor: '#ffffff' };
  return { type: 'excalidraw', version: 2, elements: v.elements as ExcalidrawElement[], appState, files };
}

export async function loadScene(id: string): Promise<StoredScene | null> {
  return sceneOf(await diagramsHost.load(id));
}

/** What is stored: the live elements, a white canvas, and the pictures they hold. */
export function storedScene(elements: Elements, files: BinaryFiles): StoredScene {
  return {
    type: 'excalidraw',
    version: 2,
    elements: live(elements),
    appState: { viewBackgroundColor: '#ffffff' },
    files,
  };
}

function svgText(svg: SVGSVGElement): string {
  return new XMLSerializer().serializeToString(svg);
}

/**
 * Lets the window draw a frame: the long steps of a save run one after another with
 * a frame between them, so a large drawing never holds the window for all of them.
 */
const nextFrame = () =>
  new Promise<void>((resolve) => {
    if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => setTimeout(resolve, 0));
    else setTimeout(resolve, 0);
  });

/** The light and dark previews, on the canvas background chosen in the editor. */
export async function renderPreviews(elements: Elements, view: ViewState, files: BinaryFiles) {
  const { exportToSvg } = await excalidraw();
  const shown = live(elements);
  const render = async (dark: boolean) => {
    const svg = await exportToSvg({
      elements: shown,
      appState: { ...view, exportBackground: true, exportWithDarkMode: dark, exportEmbedScene: false },
      files,
      exportPadding: padding,
    });
    await nextFrame();
    return svgText(svg);
  };
  const light = await render(false);
  await nextFrame();
  const dark = await render(true);
  return { light, dark };
}

/**
 * Saves the drawing's three files, tells every window, and answers the target
 * pages place it by ("images/{id}.svg").
 */
export async function saveDrawing(id: string, elements: Elements, view: ViewState, files: BinaryFiles) {
  performance.mark('vdl-save-start');
  const { light, dark } = await renderPreviews(elements, view, files);
  performance.measure('vdl-save-render', 'vdl-save-start');
  await nextFrame();
  const scene = JSON.stringify(storedScene(elements, files));
  await nextFrame();
  performance.mark('vdl-save-write');
  const target = await diagramsHost.save(id, scene, light, dark);
  performance.measure('vdl-save-written', 'vdl-save-write');
  bumpImageVersion();
  try {
    await events.emitAll('diagram:saved', { id });
  } catch (e) {
    console.error('Could not tell the other windows', e);
  }
  return target;
}

// ---- Bitmaps, and files made from a drawing ----

const printable = (view: ViewState): ViewState => ({
  ...view,
  exportBackground: true,
  exportWithDarkMode: false,
  viewBackgroundColor: '#ffffff',
});

export async function renderBitmap(
  elements: Elements,
  view: ViewState,
  files: BinaryFiles,
  format: 'png' | 'pdf',
  embedScene: boolean,
): Promise<Uint8Array> {
  const { exportToBlob } = await excalidraw();
  let size = { width: 0, height: 0, bitmap: bitmapSize(0, 0) };
  const blob = await exportToBlob({
    elements: live(elements),
    appState: { ...printable(view), exportEmbedScene: embedScene && format === 'png' },
    files,
    exportPadding: padding,
    mimeType: format === 'png' ? 'image/png' : 'image/jpeg',
    quality: 0.92,
    getDimensions: (width: number, height: number) => {
      size = { width, height, bitmap: bitmapSize(width, height) };
      return size.bitmap;
    },
  });
  const bytes = new Uint8Array(await blob.arrayBuffer());
  if (format === 'png') return bytes;
  return wrapJpegAsPdf(bytes, {
    imageWidth: size.bitmap.width,
    imageHeight: size.bitmap.height,
    pageWidth: size.width,
    pageHeight: size.height,
  });
}

async function renderSvg(elements: Elements, view: ViewState, files: BinaryFiles, embedScene: boolean) {
  const { exportToSvg } = await excalidraw();
  return svgText(
    await exportToSvg({
      elements: live(elements),
      appState: { ...printable(view), exportEmbedScene: embedScene },
      files,
      exportPadding: padding,
    }),
  );
}

export type FileFormat = 'pdf' | 'png' | 'svg';
export interface MadeFile {
  name: string;
  bytes: Uint8Array;
  mime: string;
}

const mimes: Record<FileFormat, string> = { pdf: 'application/pdf', png: 'image/png', svg: 'image/svg+xml' };

/** The file "Add to Files" adds, or null when there is nothing to add. */
export async function fileForAddToFiles(
  elements: Elements,
  view: ViewState,
  files: BinaryFiles,
  name: string,
  format: FileFormat,
  selectedOnly: boolean,
): Promise<MadeFile | null> {
  const chosen = elementsInScope(elements, view.selectedElementIds ?? {}, selectedOnly);
  if (chosen.length === 0) return null;
  const fileName = await diagramsHost.safeFileName(name, 'Diagram', format);
  const bytes =
    format === 'svg'
      ? new TextEncoder().encode(await renderSvg(chosen, view, files, false))
      : await renderBitmap(chosen, view, files, format, false);
  return { name: fileName, bytes, mime: mimes[format] };
}

// ---- "Save to your computer" ----

export type SaveFormat = 'excalidraw' | 'drawio' | 'svg' | 'png' | 'pdf';

export const saveFormats: { format: SaveFormat; entry: string; hint: string; kind: string }[] = [
  {
    format: 'excalidraw',
    entry: 'Excalidraw file…',
    hint: 'opens and edits in Excalidraw',
    kind: 'Excalidraw drawing',
  },
  { format: 'drawio', entry: 'draw.io file…', hint: 'opens and edits in draw.io', kind: 'draw.io drawing' },
  { format: 'svg', entry: 'SVG picture…', hint: 'with the drawing inside', kind: 'SVG picture' },
  { format: 'png', entry: 'PNG picture…', hint: 'with the drawing inside', kind: 'PNG picture' },
  { format: 'pdf', entry: 'PDF…', hint: 'to print or send', kind: 'PDF' },
];

/** The content of a saved file: text for the text formats, bytes for PNG and PDF. */
export async function contentForSave(
  elements: Elements,
  view: ViewState,
  files: BinaryFiles,
  name: string,
  format: SaveFormat,
): Promise<{ data: string | Uint8Array; leftOut: number }> {
  switch (format) {
    case 'excalidraw': {
      const { serializeAsJSON } = await excalidraw();
      return { data: serializeAsJSON(live(elements), view, files, 'local'), leftOut: 0 };
    }
    case 'drawio': {
      const { text, leftOut } = await drawioDocument(live(elements), files, name.trim() || 'Page-1');
      return { data: text, leftOut };
    }
    case 'svg':
      return { data: await renderSvg(elements, view, files, true), leftOut: 0 };
    case 'png':
      return { data: await renderBitmap(elements, view, files, 'png', true), leftOut: 0 };
    case 'pdf':
      return { data: await renderBitmap(elements, view, files, 'pdf', false), leftOut: 0 };
  }
}

// ---- The shape library ----

/** The one shape every library starts with. */
export const builtInTriangle = {
  id: 'built-in:triangle',
  status: 'published' as const,
  created: 0,
  name: 'Triangle',
  elements: [
    {
      id: 'built-in-triangle-line',
      type: 'line',
      x: 0,
      y: 104,
      width: 120,
      height: Math.round(120 * 0.866),
      angle: 0,
      strokeColor: '#1e1e1e',
      backgroundColor: 'transparent',
      fillStyle: 'solid',
      strokeWidth: 2,
      strokeStyle: 'solid',
      roughness: 1,
      opacity: 100,
      groupIds: [],
      frameId: null,
      roundness: null,
      seed: 1,
      version: 1,
      versionNonce: 1,
      isDeleted: false,
      boundElements: null,
      updated: 0,
      link: null,
      locked: false,
      points: [
        [0, 0],
        [60, -104],
        [120, 0],
        [0, 0],
      ],
      lastCommittedPoint: null,
      startBinding: null,
      endBinding: null,
      startArrowhead: null,
      endArrowhead: null,
    },
  ],
};

/** The user's shapes (old numbered built-ins dropped) with the built-in ones added. */
export function withBuiltIns(items: readonly { id?: unknown }[] | null): unknown[] {
  const kept = (items ?? []).filter((i) => !(typeof i?.id === 'string' && /^built-in-\d+$/.test(i.id)));
  return kept.some((i) => i?.id === builtInTriangle.id) ? kept : [...kept, builtInTriangle];
}

export async function readShapeLibrary(): Promise<LibraryItems> {
  let items: unknown[] | null = null;
  try {
    items = await diagramsHost.readShapeLibrary();
  } catch {
    items = null;
  }
  return withBuiltIns(items as { id?: unknown }[] | null) as unknown as LibraryItems;
}

export function writeShapeLibrary(items: LibraryItems): void {
  diagramsHost.writeShapeLibrary([...items]).catch(() => {});
}
