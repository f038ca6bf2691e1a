// Drawings over the host: ids, the three files, the shape library, file names and
// where a project shows a drawing (the engine's rules, asked over the bridge).
import { host } from './bridge';

export interface DiagramUse {
  id: string;
  /** The placement's alt text without its width ("" for none). */
  name: string;
  /** Where the drawing is shown: a checklist, "{checklist} › {step}" or a doc. */
  where: string;
  page: { kind: 'checklist' | 'doc'; id: string };
}

export interface Question {
  title: string;
  message: string;
  kind: 'warning' | 'info';
  ok: string;
  cancel: string;
}

export const diagramsHost = {
  newId: () => host.call<string>('diagrams.newId'),
  /** The stored scene, or null when it is missing or not JSON. */
  load: (id: string) => host.call<unknown>('diagrams.load', { id }),
  /** Writes the scene text and both previews; answers the target pages use. */
  save: (id: string, scene: string, light: string, dark: string) =>
    host.call<string>('diagrams.save', { id, scene, light, dark }),
  readShapeLibrary: () => host.call<unknown[] | null>('diagrams.readShapeLibrary'),
  writeShapeLibrary: (items: unknown[]) => host.call<null>('diagrams.writeShapeLibrary', { items }),
  safeFileName: (text: string, fallback: string, extension: string) =>
    host.call<string>('diagrams.safeFileName', { text, fallback, extension }),
  uses: (project: unknown, id: string) => host.call<DiagramUse[]>('diagrams.uses', { project, id }),
  placeable: (project: unknown) =>
    host.call<{ id: string; name: string }[]>('diagrams.placeable', { project }),
  nameOf: (project: unknown, id: string) => host.call<string>('diagrams.nameOf', { project, id }),
  removeQuestion: (project: unknown, id: string) =>
    host.call<Question>('diagrams.removeQuestion', { project, id }),
};
