// One export as the dialog chose it: asks where (the save or folder dialog of the
// format), then has the host write it. Answers the written path, or null when the user
// cancelled the save dialog; a failure throws with the host's message.
import { dialog } from '../../host/dialog';
import { exchangeHost, type ExportKind, type ExportPlan } from '../../host/exchange';
import type { FormatId } from './texts';

export interface ExportChoice {
  kind: ExportKind;
  id: string;
  format: FormatId;
  /** Attached files travel inside (when the attached-files switch is shown and on). */
  attachments: boolean;
  /** The item's linked items come along (when that switch is shown and on). */
  linked: boolean;
  kicker?: string;
}

const html = [{ name: 'HTML', extensions: ['html'] }];

function pageTitle(choice: ExportChoice): string {
  if (choice.kind === 'project') return 'Export project as HTML';
  if (choice.linked) return 'Export as a web page';
  return choice.kind === 'doc' ? 'Export doc as HTML' : 'Export checklist as HTML';
}

export async function runExport(choice: ExportChoice, plan: ExportPlan): Promise<string | null> {
  const attachments = choice.attachments ? 'embed' : 'leave-out';
  switch (choice.format) {
    case 'page': {
      const path = await dialog.save({
        title: pageTitle(choice),
        defaultPath: plan.fileNames.html,
        filters: html,
      });
      if (!path) return null;
      return exchangeHost.exportPage({
        kind: choice.kind,
        id: choice.id,
        path,
        attachments,
        kicker: choice.kicker,
        linked: choice.linked,
      });
    }
    case 'markdown': {
      const path = await dialog.save({
        title: 'Export doc as Markdown',
        defaultPath: plan.fileNames.md,
        filters: [
          { name: 'Markdown', extensions: ['md'] },
          { name: 'Plain text', extensions: ['txt'] },
        ],
      });
      if (!path) return null;
      return exchangeHost.exportMarkdown({ id: choice.id, path });
    }
    case 'projectFile': {
      const path = await dialog.save({
        title: 'Export project',
        defaultPath: plan.fileNames.vdl,
        filters: [{ name: 'Vandrel project', extensions: ['vdl'] }],
      });
      if (!path) return null;
      return exchangeHost.exportProjectFile({ id: choice.id, path, attachments });
    }
    case 'folder': {
      const parent = await dialog.open({
        title: 'Choose where to put the exported project',
        directory: true,
      });
      if (!parent || Array.isArray(parent)) return null;
      return exchangeHost.exportFolder({ id: choice.id, parent });
    }
  }
}
