// Opening addresses and files with the system's own programs.
import { host } from './bridge';

export const opener = {
  /** mailto:, tel:, http: and https: addresses only; anything else fails with a permission error. */
  openUrl: (url: string) => host.call<null>('opener.openUrl', { url }),
  /** A file in its default application, a folder in the file manager. */
  openPath: (path: string) => host.call<null>('opener.openPath', { path }),
};
