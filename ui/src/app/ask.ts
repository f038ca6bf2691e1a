// Every question the main window asks goes through here to the host's message dialog.
// End-to-end runs cannot press native buttons yet, so a run may queue answers in
// `window.__vdlScriptedAnswers` (true: OK, false: Cancel); each question asked is
// also noted in `window.__vdlAsked` so a run can see what was asked.
import { confirm, type ConfirmOptions } from '../host/conventions';

declare global {
  interface Window {
    __vdlScriptedAnswers?: boolean[];
    __vdlAsked?: { text: string; title?: string }[];
  }
}

export async function ask(text: string, options: ConfirmOptions): Promise<boolean> {
  (window.__vdlAsked ??= []).push({ text, title: options.title });
  const scripted = window.__vdlScriptedAnswers;
  if (scripted && scripted.length > 0) return scripted.shift() as boolean;
  return confirm(text, options);
}
