// Typed wrappers over the host's operations. Each service adds its functions here
// (or in a file of its own under src/host/) so callers never spell operation names.
import { host, windowLabel } from './bridge';

const windowLabelOf = () => windowLabel;

export interface AppInfo {
  name: string;
  version: string;
  identifier: string;
  label: string;
}

export const app = {
  info: () => host.call<AppInfo>('app.info'),
  /** Replaces crash.log in the data folder with this text. */
  crashLog: (text: string) => host.call<null>('app.crashLog', { text }),
};

export const events = {
  /** Sends an event to every window (including this one). */
  emitAll: (event: string, payload?: unknown) =>
    host.call<null>('events.emit', { event, payload: payload ?? null }),
  /** Sends an event to the window with the given label. */
  emitTo: (label: string, event: string, payload?: unknown) =>
    host.call<null>('events.emitTo', { label, event, payload: payload ?? null }),
  listen: <T = unknown>(event: string, handler: (payload: T) => void) => host.listen<T>(event, handler),
};

export interface WindowOptions {
  label: string;
  /** Relative to the interface's root, e.g. "index.html?popout=…". */
  url: string;
  title: string;
  width: number;
  height: number;
  minWidth?: number;
  minHeight?: number;
  fileDrop?: boolean;
  focus?: boolean;
}

export const windows = {
  create: (options: WindowOptions) => host.call<null>('windows.create', options),
  exists: (label: string) => host.call<boolean>('windows.find', { label }),
  labels: () => host.call<string[]>('windows.labels'),
  unminimize: (label: string) => host.call<null>('windows.unminimize', { label }),
  focus: (label: string) => host.call<null>('windows.focus', { label }),
  /** Asks the window's own close handling first. */
  close: (label: string) => host.call<null>('windows.close', { label }),
  destroy: (label: string) => host.call<null>('windows.destroy', { label }),
  /** Pop-outs only: the calling window's title. */
  setTitle: (title: string) => host.call<null>('windows.setTitle', { title }),
  /**
   * Runs `handler` before a user-initiated close of this window; the window is
   * destroyed unless the handler returns false. Returns a function that stops it.
   */
  onCloseRequested(handler: () => boolean | Promise<boolean>): () => void {
    void host.call('windows.interceptClose', { enabled: true });
    const stop = host.listen('window:close-requested', async () => {
      let close = true;
      try {
        close = (await handler()) !== false;
      } finally {
        if (close) void host.call('windows.destroy', { label: windowLabelOf() });
      }
    });
    return () => {
      stop();
      void host.call('windows.interceptClose', { enabled: false });
    };
  },
};

export const webview = {
  /** Scales the calling window's content. */
  zoom: (factor: number) => host.call<null>('webview.zoom', { factor }),
};
