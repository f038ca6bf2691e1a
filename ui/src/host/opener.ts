// Opening addresses and files with the system's own programs. The host decides which
// files are programs; for those it answers the question to ask instead of opening,
// and the file opens only when the user says so.
import { host } from './bridge';
import { confirm } from './conventions';

/** The host's answer when the file is a program the user has not yet agreed to run. */
export interface ProgramQuestion {
  needsConfirm: true;
  name: string;
  title: string;
  message: string;
  kind: 'warning';
  ok: string;
  cancel: string;
}

/** Opens a path; asks first when it is a program. False when the user declined. */
async function openPath(path: string): Promise<boolean> {
  const answer = await host.call<ProgramQuestion | null>('opener.openPath', { path });
  if (!answer?.needsConfirm) return true;
  const run = await confirm(answer.message, {
    title: answer.title,
    kind: answer.kind,
    okLabel: answer.ok,
    cancelLabel: answer.cancel,
  });
  if (!run) return false;
  await host.call<null>('opener.openPath', { path, confirmed: true });
  return true;
}

export const opener = {
  /** mailto:, tel:, http: and https: addresses only; anything else fails. */
  openUrl: (url: string) => host.call<null>('opener.openUrl', { url }),
  /** A file in its default application (a program only once confirmed), a folder in the file manager. */
  openPath,
};
