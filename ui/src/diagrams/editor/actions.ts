// The bar's and the main menu's actions on the whole drawing: "Save to your computer",
// "Add to Files" and "In sidebar". Each reads the drawing from the component when it
// runs, tells the user through `say` (the bar's notice) and reports its own failures.
import type { ExcalidrawImperativeAPI } from '@excalidraw/excalidraw/types';
import { reportError } from '../../host/conventions';
import { dialog } from '../../host/dialog';
import { diagramsHost } from '../../host/diagrams';
import { fs } from '../../host/fs';
import {
  contentForSave,
  fileForAddToFiles,
  saveFormats,
  type FileFormat,
  type MadeFile,
  type SaveFormat,
} from '../files';
import { saveDialogTitle, savedToComputerNotice } from '../rules';

/** Asks where to save, then writes the drawing there in the format. */
export async function saveToComputer(
  editor: ExcalidrawImperativeAPI,
  name: string,
  format: SaveFormat,
  say: (text: string) => void,
): Promise<void> {
  const entry = saveFormats.find((f) => f.format === format)!;
  try {
    const suggested = await diagramsHost.safeFileName(name, 'Diagram', format);
    const path = await dialog.save({
      title: saveDialogTitle(entry.kind),
      defaultPath: suggested,
      filters: [{ name: entry.kind, extensions: [format] }],
    });
    if (!path) return;
    const { data, leftOut } = await contentForSave(
      editor.getSceneElements(),
      editor.getAppState(),
      editor.getFiles(),
      name,
      format,
    );
    if (typeof data === 'string') await fs.writeText(path, data);
    else await fs.writeBytes(path, data);
    say(savedToComputerNotice(leftOut));
  } catch (e) {
    console.error('Could not save the diagram file', e);
    await reportError("Couldn't save that file", e);
  }
}

/** Makes the file (of the selection, or of the whole drawing) and hands it to `add`. */
export async function addToFiles(
  editor: ExcalidrawImperativeAPI,
  name: string,
  format: FileFormat,
  selectedOnly: boolean,
  add: (file: MadeFile) => Promise<boolean>,
  say: (text: string) => void,
): Promise<void> {
  try {
    const file = await fileForAddToFiles(
      editor.getSceneElements(),
      editor.getAppState(),
      editor.getFiles(),
      name,
      format,
      selectedOnly,
    );
    if (!file) {
      say("There's nothing on the canvas to add yet.");
      return;
    }
    if (await add(file)) say(`Added ${file.name} to Files`);
  } catch (e) {
    console.error('Could not add the diagram to Files', e);
    await reportError("Couldn't add that to Files", e);
  }
}

/** "In sidebar": a drawing placed nowhere stays listed, since the sidebar is the only way back to it. */
export async function toggleListed(drawing: {
  listed: boolean;
  uses: readonly unknown[];
  onListedChange: (listed: boolean) => void;
}): Promise<void> {
  if (drawing.listed && drawing.uses.length === 0) {
    await dialog.message(
      'The sidebar is the only place you can open it from. Place it on a page first, then you can take it out of the sidebar.',
      { title: "This diagram isn't on a checklist or doc yet", kind: 'info' },
    );
    return;
  }
  drawing.onListedChange(!drawing.listed);
}
