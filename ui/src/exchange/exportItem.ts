// "Export" of a checklist, a doc or a project as a self-contained web page: the engine
// says what the export would carry, the interface asks about attachments and where to
// save, and the host writes the page (reporting progress while attachments are read).
import { reportError } from '../host/conventions';
import { dialog } from '../host/dialog';
import { exchangeHost, type ExportKind } from '../host/exchange';

export type { ExportKind };

/** "Exporting… 40%" while attachments are read; null when there is nothing to count. */
export function progressText(done: number, total: number): string | null {
  if (!(total > 0)) return null;
  return `Exporting… ${Math.min(100, Math.floor((100 * done) / total))}%`;
}

function showProgress(): { update: (text: string | null) => void; remove: () => void } {
  const box = document.createElement('div');
  box.className = 'vdl-notice';
  box.setAttribute('role', 'status');
  box.hidden = true;
  document.body.appendChild(box);
  return {
    update: (text) => {
      box.hidden = text === null;
      box.textContent = text ?? '';
    },
    remove: () => box.remove(),
  };
}

/**
 * Exports the item as a web page. Resolves with the path written, or null when the user
 * cancelled; a failure is reported as "Couldn't export" and resolves null.
 */
export async function exportItem(kind: ExportKind, id: string, kicker?: string): Promise<string | null> {
  try {
    const info = await exchangeHost.exportInfo(kind, id);
    let attachments: 'embed' | 'leave-out' = 'leave-out';
    if (info.question !== null) {
      const answer = await dialog.message(info.question, {
        title: info.title,
        kind: 'info',
        buttons: { ok: 'Include', cancel: 'Skip' },
      });
      if (answer === 'Include') attachments = 'embed';
    }
    const path = await dialog.save({
      title: info.dialogTitle,
      defaultPath: info.fileName,
      filters: [{ name: 'HTML', extensions: ['html'] }],
    });
    if (!path) return null;
    const progress = showProgress();
    const stop = exchangeHost.onExportProgress((p) => progress.update(progressText(p.done, p.total)));
    try {
      return await exchangeHost.exportPage({ kind, id, path, attachments, kicker });
    } finally {
      stop();
      progress.remove();
    }
  } catch (e) {
    await reportError("Couldn't export", e).catch(() => undefined);
    return null;
  }
}
