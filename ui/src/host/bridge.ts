// The one way the interface talks to the host. Every call is asynchronous and
// answers a JSON value or fails with a HostError; events arrive through listen().
// No other module touches Qt's web channel.

export type HostPlatform = 'windows' | 'macos' | 'linux';

export interface HostOs {
  platform: HostPlatform;
  version: string;
  arch: string;
  family: string;
}

interface QtSignal<F> {
  connect(handler: F): void;
  disconnect(handler: F): void;
}

/** The object the host exposes on each window's web channel. */
export interface QtBridge {
  call(id: number, op: string, args: string): void;
  reply: QtSignal<(id: number, ok: boolean, payload: string) => void>;
  event: QtSignal<(name: string, payload: string) => void>;
}

/** What the host publishes to every page before the page's own scripts run. */
export interface HostGlobal {
  label: string;
  os: HostOs;
  dataDir: string;
  bridge: Promise<QtBridge>;
}

declare global {
  interface Window {
    __vandrel?: HostGlobal;
  }
}

export class HostError extends Error {
  /** "permission" when the window may not use the operation, else "failed". */
  readonly code: string;
  constructor(message: string, code = 'failed') {
    super(message);
    this.name = 'HostError';
    this.code = code;
  }
}

type Pending = { resolve: (v: unknown) => void; reject: (e: unknown) => void };
type Listener = (payload: unknown) => void;

/** A connection to one window's bridge; `host` below is the page's own. */
export class HostConnection {
  private nextId = 1;
  private pending = new Map<number, Pending>();
  private listeners = new Map<string, Set<Listener>>();
  private bridge: Promise<QtBridge>;

  constructor(bridge: Promise<QtBridge>) {
    this.bridge = bridge.then((b) => {
      b.reply.connect((id, ok, payload) => this.onReply(id, ok, payload));
      b.event.connect((name, payload) => this.onEvent(name, payload));
      return b;
    });
  }

  async call<T = unknown>(op: string, args?: unknown): Promise<T> {
    const b = await this.bridge;
    const id = this.nextId++;
    return new Promise<T>((resolve, reject) => {
      this.pending.set(id, { resolve: resolve as (v: unknown) => void, reject });
      b.call(id, op, args === undefined ? 'null' : JSON.stringify(args));
    });
  }

  /** Calls `handler` with each payload of `event` sent to this window; returns a stop function. */
  listen<T = unknown>(event: string, handler: (payload: T) => void): () => void {
    let set = this.listeners.get(event);
    if (!set) this.listeners.set(event, (set = new Set()));
    const h = handler as Listener;
    set.add(h);
    return () => {
      set!.delete(h);
    };
  }

  private onReply(id: number, ok: boolean, payload: string) {
    const p = this.pending.get(id);
    if (!p) return;
    this.pending.delete(id);
    let value: unknown = null;
    try {
      value = payload === '' ? null : JSON.parse(payload);
    } catch {
      p.reject(new HostError('The host sent an answer that is not JSON'));
      return;
    }
    if (ok) {
      p.resolve(value);
    } else {
      const e = (value ?? {}) as { message?: string; code?: string };
      p.reject(new HostError(e.message ?? String(value), e.code));
    }
  }

  private onEvent(name: string, payload: string) {
    const set = this.listeners.get(name);
    if (!set || set.size === 0) return;
    let value: unknown = null;
    try {
      value = payload === '' ? null : JSON.parse(payload);
    } catch {
      value = payload;
    }
    for (const h of [...set]) {
      try {
        h(value);
      } catch (e) {
        // One listener's failure must not keep the event from the others.
        setTimeout(() => {
          throw e;
        });
      }
    }
  }
}

function pageGlobal(): HostGlobal {
  const g = typeof window !== 'undefined' ? window.__vandrel : undefined;
  if (g) return g;
  // Outside the program (unit tests, a plain browser) there is no host: calls fail clearly.
  return {
    label: 'main',
    os: { platform: 'linux', version: '', arch: '', family: 'unix' },
    dataDir: '',
    bridge: new Promise<QtBridge>(() => {}),
  };
}

const global = pageGlobal();

/** This page's connection to the host. */
export const host = new HostConnection(global.bridge);
/** This window's label: "main" or "popout-…". */
export const windowLabel: string = global.label;
/** The operating system, published before any script ran. */
export const hostOs: HostOs = global.os;
