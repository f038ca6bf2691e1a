// The main window's library load: the first load at start, a retry the unreadable
// screen asks for (restore the backup, start empty), whether one is under way, and a
// quit that goes at once while nothing is loaded (there is nothing to save yet).
import { useCallback, useEffect, useRef, useState } from 'react';
import { events, windows } from '../host/ops';
import { LibraryMirror, libraryService, type LoadResult, type Unreadable } from '../library/service';
import type { Library } from '../library/types';

export type Loaded =
  | { status: 'loading' }
  | Unreadable
  | { status: 'failed'; message: string }
  | { status: 'ready'; mirror: LibraryMirror<Library>; notices: string[] };

export function useLibraryLoad() {
  const [loaded, setLoaded] = useState<Loaded>({ status: 'loading' });
  const [busy, setBusy] = useState(false);
  const live = useRef(true);
  const settle = useCallback((load: Promise<LoadResult<Library>>) => {
    load
      .then((r) => {
        if (!live.current) return;
        if (r.status === 'ok')
          setLoaded({ status: 'ready', mirror: new LibraryMirror(r.library), notices: r.notices });
        else setLoaded(r);
      })
      .catch((e: Error) => live.current && setLoaded({ status: 'failed', message: e.message }))
      .finally(() => live.current && setBusy(false));
  }, []);
  useEffect(() => {
    live.current = true;
    settle(libraryService.load<Library>());
    return () => {
      live.current = false;
    };
  }, [settle]);
  // Until the library is there nothing needs saving: a quit goes at once.
  const ready = loaded.status === 'ready';
  useEffect(() => {
    if (ready) return;
    return events.listen('app:close-requested', () => void windows.destroy('main'));
  }, [ready]);

  /** Loads again the way the unreadable screen's button says. */
  const retry = (load: () => Promise<LoadResult<Library>>) => {
    setBusy(true);
    settle(load());
  };
  return { loaded, busy, retry };
}
