// Path texts, the platform's way.
import { host } from './bridge';

export const paths = {
  /** The data folder's absolute path. */
  dataDir: () => host.call<string>('paths.dataDir'),
  /** The parts joined with the platform's separator ("." and ".." resolved, empty parts skipped). */
  join: (...parts: string[]) => host.call<string>('paths.join', { parts }),
  /** The path without its last component; fails for a root. */
  parent: (path: string) => host.call<string>('paths.parent', { path }),
  /** The last component; fails for a root. */
  baseName: (path: string) => host.call<string>('paths.baseName', { path }),
};
