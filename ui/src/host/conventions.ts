// The three ways the interface asks or tells the user something, all on the host's
// native message dialog: an error report, a confirmation and a three-way question.
import { host } from './bridge';

type Kind = 'info' | 'warning' | 'error';
type Buttons =
  | 'Ok'
  | 'OkCancel'
  | { ok: string }
  | { ok: string; cancel: string }
  | { yes: string; no: string; cancel: string };

export interface MessageOptions {
  title?: string;
  kind?: Kind;
  buttons?: Buttons;
}

/** The pressed button: its standard name ("Ok", "Cancel", "Yes", "No") or its custom label. */
export function message(text: string, options: MessageOptions = {}): Promise<string> {
  return host.call<string>('dialog.message', { text, ...options });
}

function errorText(error: unknown): string {
  if (error && typeof error === 'object' && 'message' in error) return String((error as Error).message);
  return String(error);
}

/** Tells the user that an action failed: titled with a short sentence, showing the error's message. */
export async function reportError(title: string, error: unknown): Promise<void> {
  await message(errorText(error), { title, kind: 'error' });
}

export interface ConfirmOptions {
  title?: string;
  kind?: Kind;
  okLabel?: string;
  cancelLabel?: string;
}

/** True when the OK button (its custom label, or "Ok") was pressed. */
export async function confirm(text: string, options: ConfirmOptions = {}): Promise<boolean> {
  const { okLabel, cancelLabel, title, kind } = options;
  const buttons: Buttons = okLabel
    ? cancelLabel
      ? { ok: okLabel, cancel: cancelLabel }
      : { ok: okLabel }
    : 'OkCancel';
  const answer = await message(text, { title, kind, buttons });
  return answer === 'Ok' || (okLabel !== undefined && answer === okLabel);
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
  const answer = await message(text, {
    title: options.title,
    kind: 'warning',
    buttons: { yes: options.yesLabel, no: options.noLabel, cancel: options.cancelLabel },
  });
  return interpretThreeWay(answer, options);
}

export function interpretThreeWay(answer: string, options: ThreeWayOptions): ThreeWayAnswer {
  if (answer === 'Yes' || answer === options.yesLabel) return 'yes';
  if (answer === 'No' || answer === options.noLabel) return 'no';
  return 'cancel';
}
