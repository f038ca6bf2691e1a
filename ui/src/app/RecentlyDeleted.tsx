// Recently deleted: whole projects, checklists, docs and files, restorable for a while.
import { useCallback, useEffect, useState } from 'react';
import type { LibraryOps } from '../library/ops';
import { libraryService, type DeletedRow } from '../library/service';
import type { ArchiveEntry, Library } from '../library/types';
import { DialogFrame } from '../kit/Dialog';

export function RecentlyDeleted({
  library,
  ops,
  onClose,
}: {
  library: Library;
  ops: LibraryOps;
  onClose: () => void;
}) {
  const [rows, setRows] = useState<DeletedRow<ArchiveEntry>[] | null>(null);
  const refresh = useCallback(() => {
    libraryService.deletedRows<ArchiveEntry>().then(setRows, (e) => {
      console.error('Could not list Recently deleted', e);
      setRows([]);
    });
  }, []);
  // The rows follow the library (a restore or purge elsewhere changes them too).
  useEffect(refresh, [refresh, library]);
  const act = (what: 'restore' | 'purge', entry: ArchiveEntry) =>
    void ops[what](entry).catch((e) =>
      console.error(what === 'restore' ? 'Could not restore' : 'Could not delete', e),
    );
  return (
    <DialogFrame label="Recently deleted" onClose={onClose} className="vdl-deleted">
      <header className="vdl-dialog-head">
        <h2>Recently deleted</h2>
        <p className="vdl-muted">
          Whole checklists, docs, files and projects are kept for {30} days, then go for good. Steps and
          sections are not kept — those have Undo where they happen.
        </p>
      </header>
      <div className="vdl-deleted-list">
        {rows === null ? null : rows.length === 0 ? (
          <p className="vdl-empty-text">Nothing has been deleted lately.</p>
        ) : (
          rows.map((r) => (
            <div className="vdl-deleted-row" key={`${r.entry.kind}:${r.entry.item.id}:${r.entry.deletedAt}`}>
              <span className="vdl-deleted-kind">{r.kind}</span>
              <span className="vdl-deleted-name">{r.name}</span>
              <span className="vdl-deleted-left">{r.timeLeft}</span>
              <button type="button" className="vdl-button" onClick={() => act('restore', r.entry)}>
                Restore
              </button>
              <button
                type="button"
                className="vdl-button vdl-danger"
                title="Delete this now rather than in a few days"
                onClick={() => act('purge', r.entry)}
              >
                Delete now
              </button>
            </div>
          ))
        )}
      </div>
      <footer className="vdl-dialog-foot">
        <span />
        <button type="button" className="vdl-button vdl-primary" onClick={onClose}>
          Done
        </button>
      </footer>
    </DialogFrame>
  );
}
