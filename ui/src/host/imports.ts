// Imports over the host: a chosen file or a pasted AI answer read by the engine (with
// progress while carried files are written), the files of an import kept or taken away
// once the item has landed or not, the conversion prompts and the import dialogs' texts.
import { host } from './bridge';

export type ImportAs = 'project' | 'checklist' | 'doc';
export type ImportWhat = ImportAs | 'markdown';

export interface ImportedItem {
  kind: ImportAs;
  /** Names the files the import wrote until they are kept or discarded. */
  token: number;
  item: { id: string; name: string } & Record<string, unknown>;
}

export interface ImportDialogTexts {
  title: string;
  filter: string;
  extensions: string[];
  failedTitle: string;
}

export const importsHost = {
  /** Reads the file as `as` (a Markdown or text file as a doc); fails with the text to show. */
  file: (as: ImportAs, path: string) => host.call<ImportedItem>('imports.file', { as, path }),
  /** Reads a pasted AI answer; fails with the text to show under the field. */
  answer: (text: string) => host.call<ImportedItem>('imports.answer', { text }),
  /** The item landed: its files stay. */
  keep: (token: number) => host.call<void>('imports.keep', { token }),
  /** The item did not land: the files its import wrote are removed. */
  discard: (token: number) => host.call<void>('imports.discard', { token }),
  prompt: (variant: 'checklist' | 'doc') =>
    host.call<{ text: string; fileName: string }>('imports.prompt', { variant }),
  dialog: (what: ImportWhat) => host.call<ImportDialogTexts>('imports.dialog', { what }),
  /** Bytes written so far by the import under way; answers the way to stop listening. */
  onProgress: (listener: (p: { done: number; total: number }) => void) =>
    host.listen<{ done: number; total: number }>('import:progress', listener),
};
