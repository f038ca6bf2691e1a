// The updater and the engine's rules for updates, tips and feedback, as the main
// window asks for them. The updater answers null from check when this copy cannot
// update itself (the installer updates it); download sends "updater:download" events.
import { host } from './bridge';

export interface UpdateState {
  latest: string | null;
  checkedAt: number;
  skipped: string | null;
}

export interface TipEntry {
  id: string;
  views: string[];
  text: string;
}

export type DownloadEvent =
  | { event: 'Started'; contentLength: number | null }
  | { event: 'Progress'; chunkLength: number }
  | { event: 'Finished' };

export const updater = {
  check: (timeout: number) =>
    host.call<{ version: string; date: string; notes: string } | null>('updater.check', { timeout }),
  download: () => host.call<null>('updater.download'),
  install: () => host.call<null>('updater.install'),
  onDownload: (handler: (e: DownloadEvent) => void) =>
    host.listen<DownloadEvent>('updater:download', handler),
};

export const updateRules = {
  /** The maker's site, without a trailing slash. */
  site: () => host.call<string>('updates.site'),
  /** The stored state read with its defaults, and the versions offered from it. */
  versions: (state: string | null) =>
    host.call<{ state: UpdateState; offered: string | null; newer: string | null }>('updates.versions', {
      state,
    }),
  /** Every tip, shuffled once, with its shortcuts written for this system. */
  tips: (userAgent: string) => host.call<TipEntry[]>('updates.tips', { userAgent }),
  nextTip: (order: string[], view: string, after: string | null, dismissed: string[]) =>
    host.call<string | null>('updates.nextTip', { order, view, after, dismissed }),
  versionInfo: (os: { platform: string; version: string; arch: string } | null) =>
    host.call<string>('updates.versionInfo', os ?? {}),
  feedbackBody: (message: string, email: string, includeSystem: boolean, versionInfo: string) =>
    host.call<string>('updates.feedbackBody', { message, email, includeSystem, versionInfo }),
  feedbackError: (status: number, body: string) =>
    host.call<string>('updates.feedbackError', { status, body }),
};
