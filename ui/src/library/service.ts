// The library service of the host, as the main window's interface uses it. The
// library itself lives in the host; this side keeps a mirror that follows it.
import { host } from '../host/bridge';
import { applyPatch } from './mirror';

/** Sent to the main window when a write fails, each time it fails; `reason` says why. */
export const saveFailedEvent = 'library:save-failed';
/**
 * Sent to a window when another window changed what it shows; the window then fetches
 * its patch with `sync`.
 */
export const changedEvent = 'library:changed';
/** Sent to the main window when a write succeeds after failures. */
export const savedEvent = 'library:saved';

/** The store file exists but cannot be read; it is left untouched and nothing is saved. */
export interface Unreadable {
  status: 'unreadable';
  message: string;
  file: string;
  /** The data folder holding the file. */
  folder?: string;
  /** When a backup that reads is there: the day it was taken ("YYYY-MM-DD"). */
  backupDate?: string;
}

export type LoadResult<L> =
  | {
      status: 'ok';
      library: L;
      /** One line each, about what the load had to repair (empty as a rule). */
      notices: string[];
    }
  | Unreadable;

/** The host's answer: where to fetch the library, which it serves as bytes once. */
type OpenAnswer = { status: 'ok'; snapshot: string; notices?: string[] } | Unreadable;

/** Fetches the library the answer names and parses it once. */
async function opened<L>(answer: OpenAnswer): Promise<LoadResult<L>> {
  if (answer.status !== 'ok') return answer;
  const response = await fetch(new URL(`/${answer.snapshot}`, window.location.href).href);
  if (!response.ok) throw new Error(`The library could not be fetched (${response.status})`);
  return { status: 'ok', library: (await response.json()) as L, notices: answer.notices ?? [] };
}

export interface DeletedRow<E = unknown> {
  kind: 'Project' | 'Checklist' | 'Doc' | 'File';
  name: string;
  /** "Goes today", "1 day left", "{n} days left" */
  timeLeft: string;
  /** What Restore and Delete now act on. */
  entry: E;
}

export interface DeleteProjectQuestion {
  name: string;
  items: number;
  title: string;
  message: string;
  kind: 'info' | 'warning' | 'error';
  ok: string;
  cancel: string;
}

/** An operation message: `{ op: "toggleTasks", projectId, … }`. */
export type Operation = { op: string } & Record<string, unknown>;

export const libraryService = {
  load: async <L>() => opened<L>(await host.call<OpenAnswer>('library.open')),
  /** Unreadable store: moves the file aside under a dated name and starts empty. */
  startEmpty: async <L>() => opened<L>(await host.call<OpenAnswer>('library.startEmpty')),
  /** Unreadable store: moves the file aside and puts the backup in its place. */
  restoreBackup: async <L>() => opened<L>(await host.call<OpenAnswer>('library.restoreBackup')),
  openDataFolder: () => host.call<null>('library.openDataFolder'),
  apply: (operation: Operation) => host.call<{ patch: unknown }>('library.apply', operation),
  /** The patch from what this page holds to the library now (after `library:changed`). */
  sync: () => host.call<{ patch: unknown }>('library.sync'),
  /** A pop-out's view: the library with only the project its window was opened for. */
  openPopout: <L>() => host.call<{ status: 'ok'; library: L }>('library.openPopout'),
  /**
   * Resolves once the library as it is now has been written; fails with the reason when
   * it could not be written.
   */
  saveNow: () => host.call<null>('library.saveNow'),
  /**
   * Follows whether saving fails: `listener` gets the reason after each failed write and
   * null once a write succeeds again. Returns a function that stops it.
   */
  onSaveProblem(listener: (reason: string | null) => void): () => void {
    const stops = [
      host.listen<{ reason?: unknown }>(saveFailedEvent, (p) =>
        listener(typeof p?.reason === 'string' && p.reason ? p.reason : 'the library could not be written'),
      ),
      host.listen(savedEvent, () => listener(null)),
    ];
    return () => stops.forEach((s) => s());
  },
  /** The main window lost focus or was hidden: write at once. */
  focusChanged: () => host.call<null>('library.focusChanged'),
  deletedRows: <E = unknown>() => host.call<DeletedRow<E>[]>('library.deletedRows'),
  /** null when the project can go without asking (it holds no items). */
  deleteProjectQuestion: (projectId: string) =>
    host.call<DeleteProjectQuestion | null>('library.deleteProjectQuestion', { projectId }),
};

type Listener<L> = (library: L) => void;

/**
 * The main window's mirror of the library: `current` is replaced (never changed in
 * place) after each operation, sharing every unchanged record with the previous value.
 */
export class LibraryMirror<L> {
  current: L;
  private listeners = new Set<Listener<L>>();

  constructor(initial: L) {
    this.current = initial;
  }

  subscribe(listener: Listener<L>): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Sends one operation; resolves with the new library once the mirror follows it. */
  async apply(operation: Operation): Promise<L> {
    // Answers arrive in the order the host performed the operations, and each patch
    // is applied as it arrives, so the mirror always matches the host's library.
    const { patch } = await libraryService.apply(operation);
    this.adopt(applyPatch<L>(this.current, patch));
    return this.current;
  }

  private syncing: Promise<L> | null = null;
  private again = false;

  /**
   * Follows a change another window made. Calls made while one is under way are folded
   * into one more after it, which brings whatever arrived meanwhile.
   */
  sync(): Promise<L> {
    if (this.syncing) {
      this.again = true;
      return this.syncing;
    }
    const run = async (): Promise<L> => {
      try {
        do {
          this.again = false;
          const { patch } = await libraryService.sync();
          this.adopt(applyPatch<L>(this.current, patch));
        } while (this.again);
        return this.current;
      } finally {
        this.syncing = null;
      }
    };
    this.syncing = run();
    return this.syncing;
  }

  /** Follows `library:changed` for as long as the returned function is not called. */
  follow(): () => void {
    return host.listen(
      changedEvent,
      () => void this.sync().catch((e) => console.error('Could not follow the library', e)),
    );
  }

  private adopt(next: L) {
    if (next === this.current) return;
    this.current = next;
    for (const l of [...this.listeners]) l(next);
  }
}
