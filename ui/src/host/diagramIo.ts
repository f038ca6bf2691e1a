// The engine's diagram readers and draw.io writer over the bridge.
import { host } from './bridge';

/** An element description in the drawing component's skeleton form (see convertToExcalidrawElements). */
export type ElementSkeleton = { type: string; id: string } & Record<string, unknown>;

/** The binary files of a scene by file id. */
export type SceneFiles = Record<string, { dataURL?: string } & Record<string, unknown>>;

/** A scene as stored: type "excalidraw", version 2, elements, appState, files. */
export interface Scene {
  type: 'excalidraw';
  version: 2;
  elements: readonly unknown[];
  appState: { viewBackgroundColor: string };
  files: SceneFiles;
}

/** What the engine read from a file; `name` is the drawing's name from the path. */
export type DiagramImport =
  | { kind: 'drawio'; name: string; pages: number; skippedPages: number; descriptions: ElementSkeleton[] }
  | { kind: 'excalidraw'; name: string; scene: Scene }
  | { kind: 'excalidraw-in-picture'; name: string; mimeType: 'image/png' | 'image/svg+xml'; data: string }
  | { kind: 'mermaid'; name: string; text: string };

export interface DrawioDocument {
  /** The draw.io document, UTF-8 text. */
  text: string;
  /** How many elements it leaves out. */
  skipped: number;
}

export const diagrams = {
  /** The extensions the import accepts, in the order of the open dialog's filter. */
  importExtensions: () => host.call<string[]>('diagrams.importExtensions'),
  /** Reads a file; fails with the message to show when it cannot be imported. */
  importFile: (path: string) => host.call<DiagramImport>('diagrams.importFile', { path }),
  /** The draw.io document of a drawing and the number of elements it leaves out. */
  exportDrawio: (scene: { elements: readonly unknown[]; files?: SceneFiles }, name: string) =>
    host.call<DrawioDocument>('diagrams.exportDrawio', {
      scene: { elements: scene.elements, files: scene.files ?? {} },
      name,
    }),
};
