// The update check and installation of the main window: the stored state
// ("vandrel:updates"), the offered and newer versions the engine works out from it, the
// check (once a day unless forced), and the installation with its phase and progress.
import { useCallback, useEffect, useRef, useState } from 'react';
import { httpFetch } from '../../host/http';
import { updateRules, updater, type UpdateState } from '../../host/updates';

export const stateKey = 'vandrel:updates';
const day = 86_400_000;

export type Phase = 'idle' | 'downloading' | 'restarting' | 'manual' | 'failed';

export interface Install {
  phase: Phase;
  received: number;
  total: number | null;
}

/** min(100, floor(received ÷ total × 100)) when the total is known. */
export function percentOf(install: Install): number | null {
  if (install.total === null || install.total <= 0) return null;
  return Math.min(100, Math.floor((install.received / install.total) * 100));
}

export function updateText(version: string, install: Install): string {
  switch (install.phase) {
    case 'downloading': {
      const p = percentOf(install);
      return p === null ? `Downloading ${version}…` : `Downloading ${version}… ${p}%`;
    }
    case 'restarting':
      return `${version} is installed. Restarting…`;
    case 'manual':
      return `${version} can't install itself over this version — the release page has the installer.`;
    case 'failed':
      return `${version} didn't install. Your work is untouched.`;
    default:
      return `Vandrel ${version} is out.`;
  }
}

export interface Updates {
  site: string;
  state: UpdateState;
  offered: string | null;
  newer: string | null;
  checking: boolean;
  failed: boolean;
  install: Install;
  check: (forced: boolean) => Promise<void>;
  skip: (version: string) => void;
  installUpdate: () => Promise<void>;
  releaseNotes: (version: string) => string;
}

function readStored(): string | null {
  try {
    return window.localStorage.getItem(stateKey);
  } catch {
    return null;
  }
}

export function useUpdates(saveEverything: () => Promise<void>, restart: () => Promise<unknown>): Updates {
  const [site, setSite] = useState('');
  const [state, setState] = useState<UpdateState>({ latest: null, checkedAt: 0, skipped: null });
  const [versions, setVersions] = useState<{ offered: string | null; newer: string | null }>({
    offered: null,
    newer: null,
  });
  const [checking, setChecking] = useState(false);
  const [failed, setFailed] = useState(false);
  const [install, setInstall] = useState<Install>({ phase: 'idle', received: 0, total: null });
  const running = useRef(false);
  const phase = useRef<Phase>('idle');
  phase.current = install.phase;

  // Reads the stored text through the engine, which fills in the defaults.
  const reload = useCallback(async () => {
    const v = await updateRules.versions(readStored());
    setState(v.state);
    setVersions({ offered: v.offered, newer: v.newer });
    return v.state;
  }, []);
  const store = useCallback(
    async (next: UpdateState) => {
      try {
        window.localStorage.setItem(stateKey, JSON.stringify(next));
      } catch (e) {
        console.warn('Could not store the update state', e);
      }
      await reload();
    },
    [reload],
  );

  useEffect(() => {
    void updateRules.site().then(setSite, () => {});
    void reload().catch(() => {});
  }, [reload]);

  const check = useCallback(
    async (forced: boolean) => {
      if (running.current) return;
      const current = await reload();
      if (!forced && Date.now() - current.checkedAt < day) return;
      running.current = true;
      setChecking(true);
      setFailed(false);
      try {
        const base = site || (await updateRules.site());
        const answer = await httpFetch(`${base}/downloads.json`, {
          headers: { 'Cache-Control': 'no-cache' },
          connectTimeout: 10_000,
        });
        if (answer.status < 200 || answer.status > 299) throw new Error(`The site answered ${answer.status}`);
        const feed: unknown = JSON.parse(answer.body);
        const version = (feed as { version?: unknown } | null)?.version;
        if (typeof version !== 'string') throw new Error("The site's feed had no version");
        await store({ ...current, latest: version, checkedAt: Date.now() });
      } catch (e) {
        console.warn('Could not check for a new version', e);
        setFailed(true);
      } finally {
        running.current = false;
        setChecking(false);
      }
    },
    [reload, site, store],
  );

  const skip = useCallback((version: string) => void store({ ...state, skipped: version }), [state, store]);

  const installUpdate = useCallback(async () => {
    if (phase.current === 'downloading' || phase.current === 'restarting') return;
    phase.current = 'downloading';
    setInstall({ phase: 'downloading', received: 0, total: null });
    let stop: (() => void) | null = null;
    try {
      const found = await Promise.race([
        updater.check(15_000),
        new Promise<never>((_, reject) =>
          setTimeout(() => reject(new Error('The update check timed out')), 15_000),
        ),
      ]);
      if (found === null) {
        setInstall({ phase: 'manual', received: 0, total: null });
        return;
      }
      stop = updater.onDownload((e) => {
        if (e.event === 'Started') setInstall((i) => ({ ...i, total: e.contentLength ?? null }));
        else if (e.event === 'Progress') setInstall((i) => ({ ...i, received: i.received + e.chunkLength }));
      });
      await updater.download();
      await saveEverything();
      await updater.install();
      setInstall((i) => ({ ...i, phase: 'restarting' }));
      await restart();
    } catch (e) {
      console.warn('Could not install the update', e);
      setInstall({ phase: 'failed', received: 0, total: null });
    } finally {
      stop?.();
    }
  }, [saveEverything, restart]);

  const releaseNotes = useCallback((version: string) => `${site}/releases/#v${version}`, [site]);

  return {
    site,
    state,
    offered: versions.offered,
    newer: versions.newer,
    checking,
    failed,
    install,
    check,
    skip,
    installUpdate,
    releaseNotes,
  };
}
