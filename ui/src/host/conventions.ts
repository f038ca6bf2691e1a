// The three ways the interface asks or tells the user something, all on the host's
// native message dialog: an error report, a confirmation and a three-way question.
import { dialog, type MessageButtons, type MessageKind } from './dialog';

/** The text an error report shows for any thrown value. */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (error && typeof error === 'object' && typeof (error as { message?: unknown }).message === 'string') {
    return (error as { message: string }).message;
  }
  return String(error);
}

/** Tells the user that an action failed: titled with a short sentence, showing the error's message. */
export async function reportError(title: string, error: unknown): Promise<void> {
  await dialog.message(errorText(error), { title, kind: 'error' });
}

export interface ConfirmOptions {
  title?: string;
  kind?: MessageKind;
  okLabel?: string;
  cancelLabel?: string;
}

/** True when the answer of a confirmation is its OK button (its custom label, or "Ok"). */
export function isConfirmed(answer: string, okLabel?: string): boolean {
  return answer === 'Ok' || (okLabel !== undefined && answer === okLabel);
}

/** Confirmation: true when the OK button (its custom label, or "Ok") was pressed. */
export async function confirm(text: string, options: ConfirmOptions = {}): Promise<boolean> {
  const { okLabel, cancelLabel, title, kind } = options;
  const buttons: MessageButtons =
    okLabel !== undefined ? { ok: okLabel, cancel: cancelLabel ?? 'Cancel' } : 'OkCancel';
  return isConfirmed(await dialog.message(text, { title, kind, buttons }), okLabel);
}

export interface ThreeWayOptions {
  title?: string;
  yesLabel: string;
  noLabel: string;
  cancelLabel: string;
}

export type ThreeWayAnswer = 'yes' | 'no' | 'cancel';

/** A warning with three custom buttons, e.g. "Replace", "Keep both", "Cancel". */
export async function askThreeWay(text: string, options: ThreeWayOptions): Promise<ThreeWayAnswer> {
  const answer = await dialog.message(text, {
    title: options.title,
    kind: 'warning',
    buttons: { yes: options.yesLabel, no: options.noLabel, cancel: options.cancelLabel },
  });
  return interpretThreeWay(answer, options);
}

/** Anything but Yes or No (standard names or the custom labels) is cancel. */
export function interpretThreeWay(answer: string, options: ThreeWayOptions): ThreeWayAnswer {
  if (answer === 'Yes' || answer === options.yesLabel) return 'yes';
  if (answer === 'No' || answer === options.noLabel) return 'no';
  return 'cancel';
}
