// Opens the "Import from a document (AI)" dialog over the window; resolves true when an
// item was created, false when the dialog was closed.
import { createElement } from 'react';
import { createRoot } from 'react-dom/client';
import type { LibraryOps } from '../../library/ops';
import { AiImportDialog } from './ai/AiImportDialog';
import type { AiVariant } from './ai/texts';

export function openAiImport(variant: AiVariant, ops: Pick<LibraryOps, 'addImportedItem'>): Promise<boolean> {
  return new Promise((resolve) => {
    const holder = document.createElement('div');
    document.body.appendChild(holder);
    const root = createRoot(holder);
    const finish = (created: boolean) => {
      root.unmount();
      holder.remove();
      resolve(created);
    };
    root.render(
      createElement(AiImportDialog, {
        variant,
        ops,
        onClose: () => finish(false),
        onDone: () => finish(true),
      }),
    );
  });
}
