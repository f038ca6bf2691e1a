// The engine's naming and keeping rules, asked over the bridge: whether a name is taken
// ignoring letter case (full Unicode case folding, as the engine stores names) with the
// free "keep both" name, and how many days Recently deleted keeps what was deleted.
import { host } from './bridge';

export const namesHost = {
  /** The taken name equal to `name` ignoring case (or null), and the name to keep both under. */
  unique: (name: string, taken: readonly string[]) =>
    host.call<{ clash: string | null; keepBoth: string }>('names.unique', { name, taken }),
  retentionDays: () => host.call<number>('library.retentionDays'),
};
