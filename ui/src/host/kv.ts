// Key-value stores: JSON files in the data folder (main window only). Changes stay
// in memory until save(), which replaces the file in one step.
import { host } from './bridge';

export class KvStore {
  constructor(readonly rid: number) {}
  /** The value, or null when the key is absent. */
  get<T = unknown>(key: string): Promise<T | null> {
    return host.call<T | null>('kv.get', { rid: this.rid, key });
  }
  set(key: string, value: unknown): Promise<null> {
    return host.call<null>('kv.set', { rid: this.rid, key, value });
  }
  /** True when the key was there. */
  delete(key: string): Promise<boolean> {
    return host.call<boolean>('kv.delete', { rid: this.rid, key });
  }
  save(): Promise<null> {
    return host.call<null>('kv.save', { rid: this.rid });
  }
}

export const kv = {
  /**
   * The store bound to the file `name` in the data folder (a plain file name), empty
   * when the file does not exist. Fails for a file that is not a JSON object, which
   * is then never overwritten, and for the library's own store.
   */
  open: async (name: string): Promise<KvStore> =>
    new KvStore((await host.call<{ rid: number }>('kv.open', { name })).rid),
};
