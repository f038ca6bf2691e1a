// What the main window shows before its library is there: "Loading…", or the screen
// for a store that could not be read, with its way out (open the data folder, restore
// the backup, start empty), or the message of a load that failed outright.
import { libraryService, type LoadResult } from '../library/service';
import type { Library } from '../library/types';
import type { Loaded } from './useLibraryLoad';

export function LoadScreen({
  loaded,
  busy,
  retry,
}: {
  loaded: Exclude<Loaded, { status: 'ready' }>;
  busy: boolean;
  retry: (load: () => Promise<LoadResult<Library>>) => void;
}) {
  if (loaded.status === 'loading') return <div className="vdl-loading">Loading…</div>;
  const act = (load: () => Promise<LoadResult<Library>>) => () => retry(load);
  return (
    <div className="vdl-blocked" role="alert">
      <h1>The library could not be read</h1>
      {loaded.status === 'unreadable' ? (
        <>
          <p>
            The store file <code>{loaded.file}</code> could not be read: {loaded.message}
          </p>
          <p>The file is left untouched, and nothing will be saved while this window is open.</p>
          <div className="vdl-blocked-actions">
            <button type="button" onClick={() => void libraryService.openDataFolder().catch(() => {})}>
              Open the data folder
            </button>
            {loaded.backupDate && (
              <button
                type="button"
                disabled={busy}
                onClick={act(() => libraryService.restoreBackup<Library>())}
              >
                Restore the backup from {loaded.backupDate}
              </button>
            )}
            <button type="button" disabled={busy} onClick={act(() => libraryService.startEmpty<Library>())}>
              Start with an empty library
            </button>
          </div>
        </>
      ) : (
        <p>{loaded.message}</p>
      )}
    </div>
  );
}
