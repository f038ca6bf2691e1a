// Typed wrappers over the host's operations. Each service adds its functions here
// (or in a file of its own under src/host/) so callers never spell operation names.
import { host } from './bridge';

export interface AppInfo {
  name: string;
  version: string;
  identifier: string;
  label: string;
}

export const app = {
  info: () => host.call<AppInfo>('app.info'),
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
