// The import actions of the project menu and the sidebar's "⋯" menus: ask for a file
// with the engine's dialog texts, have the host read it (progress shown while carried
// files are written), land the item with addImportedItem, which opens it, and report a
// failure in "Couldn't import that file" with the failure's text. The files an import
// wrote are kept once the item has landed and taken away when it did not.
import { errorText } from '../../host/conventions';
import { dialog } from '../../host/dialog';
import { importsHost, type ImportWhat, type ImportedItem } from '../../host/imports';
import type { LibraryOps } from '../../library/ops';
import { showImportProgress } from './progress';

export type { ImportWhat };

/** Hands an imported item to the library; its files stay only when it landed. */
export async function landImported(
  ops: Pick<LibraryOps, 'addImportedItem'>,
  imported: ImportedItem,
): Promise<void> {
  try {
    await ops.addImportedItem(imported.kind, imported.item);
  } catch (e) {
    await importsHost.discard(imported.token).catch(() => undefined);
    throw e;
  }
  await importsHost.keep(imported.token).catch(() => undefined);
}

/** Resolves true when an item was imported, false when cancelled or refused. */
export async function importFromFile(
  ops: Pick<LibraryOps, 'addImportedItem'>,
  what: ImportWhat,
): Promise<boolean> {
  const texts = await importsHost.dialog(what);
  const path = await dialog.open({
    title: texts.title,
    filters: [{ name: texts.filter, extensions: texts.extensions }],
  });
  if (path === null || Array.isArray(path)) return false;
  const progress = showImportProgress();
  try {
    const imported = await importsHost.file(what === 'markdown' ? 'doc' : what, path);
    progress.close();
    await landImported(ops, imported);
    return true;
  } catch (e) {
    progress.close();
    console.warn('Import failed', errorText(e));
    await dialog.message(errorText(e), { title: texts.failedTitle, kind: 'error' }).catch(() => undefined);
    return false;
  }
}
