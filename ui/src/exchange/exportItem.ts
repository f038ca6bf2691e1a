// "Export" of a checklist, a doc or a project: opens the export dialog, which chooses the
// format and writes the export through the host (progress shown in the dialog). Resolves
// with the path written, or null when the dialog was closed without exporting. After a
// project's export the "Project exported" dialog says where it went; an item's page
// shows its own notice.
import { createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { dialog } from '../host/dialog';
import type { ExportKind } from '../host/exchange';
import { ExportDialog } from './dialog/ExportDialog';

export type { ExportKind };
export { progressText } from './dialog/texts';

export function exportItem(kind: ExportKind, id: string, kicker?: string): Promise<string | null> {
  return new Promise((resolve) => {
    const holder = document.createElement('div');
    document.body.appendChild(holder);
    const root = createRoot(holder);
    const finish = (path: string | null) => {
      root.unmount();
      holder.remove();
      resolve(path);
      if (path && kind === 'project') {
        void dialog
          .message(`Exported to ${path}`, { title: 'Project exported', kind: 'info' })
          .catch(() => undefined);
      }
    };
    root.render(
      createElement(ExportDialog, {
        target: { kind, id, kicker },
        onClose: () => finish(null),
        onDone: (path: string) => finish(path),
      }),
    );
  });
}
