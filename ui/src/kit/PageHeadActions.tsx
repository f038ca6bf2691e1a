// The buttons at the right of a page's head: open the page in a window of its own (main
// window), back to the main window (pop-out window), and export. The checklist and doc
// pages both show them; each says what its export makes. `usePageExport` runs the export
// and says where it went; a new export takes the last notice down first, so the notice
// on show always speaks of the newest export.
import { PopInIcon, PopOutIcon } from './icons';
import { useNotice } from './Notice';
import { shortcut } from './platform';

/** `run` opens the export panel and answers the path written, or nothing. */
export function usePageExport(run: () => Promise<string | null | undefined> | void) {
  const { notice, say, clear } = useNotice(4000);
  const exportNow = async () => {
    clear();
    const path = await run();
    if (path) say(`Exported to ${path}`);
  };
  return { notice, exportNow };
}

export interface PageHeadActionsProps {
  /** Main window: hand the page to a window of its own. */
  popOut?: () => void;
  /** Pop-out window: back to the main window; `waiting` is the text shown while it waits. */
  popIn?: { onClick: () => void; waiting?: string };
  /** The export button's text and tooltip ("Export HTML", "Export as a web page…"). */
  exportLabel: string;
  exportTitle: string;
  onExport: () => void;
}

export function PageHeadActions({ popOut, popIn, exportLabel, exportTitle, onExport }: PageHeadActionsProps) {
  return (
    <div className="vdl-actions">
      {popOut && (
        <button
          type="button"
          className="vdl-icon-button"
          title={`Open in a new window (${shortcut('N', { shift: true })})`}
          aria-label="Open in new window"
          onClick={popOut}
        >
          <PopOutIcon />
        </button>
      )}
      {popIn && (
        <button
          type="button"
          className="vdl-icon-button"
          title={popIn.waiting ?? 'Back to the main window'}
          aria-label="Back to the main window"
          disabled={!!popIn.waiting}
          onClick={popIn.onClick}
        >
          <PopInIcon />
        </button>
      )}
      <button type="button" className="vdl-small-button" title={exportTitle} onClick={onExport}>
        {exportLabel}
      </button>
    </div>
  );
}
