// A drawing dragged from the sidebar onto a linked folder: its stored scene as an
// Excalidraw file others can keep editing, or as a PDF to view and print.
import type { FileToWrite } from '../files';
import { folderName } from '../files/model';
import { bytesToBase64 } from '../host/fs';
import { dialog } from '../host/dialog';
import { diagramsHost } from '../host/diagrams';
import type { Project } from '../library/types';
import { loadScene, renderBitmap } from './files';

export async function diagramIntoFolder(
  project: Project,
  id: string,
  folder: string,
): Promise<FileToWrite | null> {
  const scene = await loadScene(id);
  if (!scene) {
    await dialog.message(
      'This diagram has only its picture, not a drawing to make the file from. Open it and save it once first.',
      { title: 'Nothing to save yet', kind: 'info' },
    );
    return null;
  }
  const name = await diagramsHost.nameOf(project, id);
  const answer = await dialog.message(
    `Save \u201c${name}\u201d into \u201c${folderName(folder)}\u201d as an Excalidraw file, which others can keep editing, or as a PDF to view and print?`,
    {
      title: 'Save diagram as',
      kind: 'info',
      buttons: { yes: 'Excalidraw file', no: 'PDF', cancel: 'Cancel' },
    },
  );
  if (answer === 'Excalidraw file' || answer === 'Yes') {
    const file = await diagramsHost.safeFileName(name, 'Diagram', 'excalidraw');
    const text = JSON.stringify({ ...scene, type: 'excalidraw', version: 2, source: 'vandrel' });
    return { name: file, source: { text } };
  }
  if (answer === 'PDF' || answer === 'No') {
    const file = await diagramsHost.safeFileName(name, 'Diagram', 'pdf');
    const pdf = await renderBitmap(scene.elements, scene.appState, scene.files, 'pdf', false);
    return { name: file, source: { data: bytesToBase64(pdf) } };
  }
  return null;
}
