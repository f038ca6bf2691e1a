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

/** True when the answer of a confirmation is its OK button (its custom label, or "Ok"). */
export function isConfirmed(answer: string, okLabel?: string): boolean {
  return answer === 'Ok' || (okLabel !== undefined && answer === okLabel);
}

export type ThreeWayAnswer = 'yes' | 'no' | 'cancel';

/** Reads the answer of a three-way question; anything but Yes or No is cancel. */
export function threeWayAnswer(answer: string, labels: { yes: string; no: string }): ThreeWayAnswer {
  if (answer === 'Yes' || answer === labels.yes) return 'yes';
  if (answer === 'No' || answer === labels.no) return 'no';
  return 'cancel';
}

/** The text an error report shows for any thrown value. */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (error && typeof error === 'object' && typeof (error as { message?: unknown }).message === 'string') {
    return (error as { message: string }).message;
  }
  return String(error);
}

/** Error report: the message dialog of kind "error" titled `title`, showing the error's message. */
export async function showError(title: string, error: unknown): Promise<void> {
  await dialog.message(errorText(error), { title, kind: 'error' });
}

export interface ConfirmOptions {
  title?: string;
  kind?: MessageKind;
  okLabel?: string;
  cancelLabel?: string;
}

/** Confirmation: true when the OK button was pressed. */
export async function confirm(text: string, options: ConfirmOptions = {}): Promise<boolean> {
  const { okLabel, cancelLabel, title, kind } = options;
  const buttons: MessageButtons =
    okLabel !== undefined && cancelLabel !== undefined
      ? { ok: okLabel, cancel: cancelLabel }
      : okLabel !== undefined
        ? { ok: okLabel, cancel: 'Cancel' }
        : 'OkCancel';
  return isConfirmed(await dialog.message(text, { title, kind, buttons }), okLabel);
}

/** Three-way question on a warning dialog with custom Yes, No and Cancel labels. */
export async function askThreeWay(
  text: string,
  options: { title?: string; yes: string; no: string; cancel: string },
): Promise<ThreeWayAnswer> {
  const { title, yes, no, cancel } = options;
  const answer = await dialog.message(text, { title, kind: 'warning', buttons: { yes, no, cancel } });
  return threeWayAnswer(answer, { yes, no });
}
