// Native dialogs, modal to the calling window, and the interface's conventions built
// on the message dialog: the error report, the confirmation and the three-way question.
import { host } from './bridge';

export interface FileFilter {
  name: string;
  /** Without dots: ["png", "jpg"]. */
  extensions: string[];
}

export interface OpenOptions {
  title: string;
  multiple?: boolean;
  directory?: boolean;
  defaultPath?: string;
  filters?: FileFilter[];
}

export interface SaveOptions {
  title: string;
  defaultPath?: string;
  filters?: FileFilter[];
}

export type MessageKind = 'info' | 'warning' | 'error';

export type MessageButtons =
  | 'Ok'
  | 'OkCancel'
  | { ok: string }
  | { ok: string; cancel: string }
  | { yes: string; no: string; cancel: string };

export interface MessageOptions {
  title?: string;
  kind?: MessageKind;
  buttons?: MessageButtons;
}

function openDialog(options: OpenOptions & { multiple: true }): Promise<string[] | null>;
function openDialog(options: OpenOptions): Promise<string | string[] | null>;
function openDialog(options: OpenOptions) {
  return host.call<string | string[] | null>('dialog.open', options);
}

export const dialog = {
  /** null when cancelled, else the chosen path, or the list of paths when `multiple`. */
  open: openDialog,
  /** null when cancelled, else the chosen path (the file is not created). */
  save: (options: SaveOptions) => host.call<string | null>('dialog.save', options),
  /** The pressed button, as its standard name ("Ok", "Cancel", "Yes", "No") or its custom label. */
  message: (text: string, options: MessageOptions = {}) =>
    host.call<string>('dialog.message', { text, ...options }),
};
