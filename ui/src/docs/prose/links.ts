// Opening links and resources: the engine decides what a target means; this side
// carries the decision out (navigate, warn, or hand it to the system).
import { reportError } from '../../host/conventions';
import { dialog } from '../../host/dialog';
import { linksHost, type LinkAction } from '../../host/links';
import { opener } from '../../host/opener';
import type { ItemRef } from '../../checklists/types';

export type { LinkAction };

export interface LinkOpeners {
  navigate: (item: ItemRef) => void;
  /** Shows a picture, video or PDF inside the application; without it the system opens it. */
  openViewer?: (path: string, name: string, viewer: string) => void;
}

async function carryOut(action: LinkAction, shown: string, openers: LinkOpeners): Promise<void> {
  switch (action.action) {
    case 'internal':
      if (action.item) openers.navigate(action.item);
      return;
    case 'ignore':
      return;
    case 'nothing':
      await dialog.message('This entry has no address yet. Use the pencil to set one.', {
        title: 'Nothing to open',
        kind: 'warning',
      });
      return;
    default:
      break;
  }
  try {
    if (action.action === 'viewer' && openers.openViewer) {
      openers.openViewer(action.target, action.name, action.viewer ?? '');
    } else if (action.action === 'url') {
      await opener.openUrl(action.target);
    } else {
      await opener.openPath(action.target);
    }
  } catch (e) {
    console.error('Failed to open link', shown, e);
    await reportError(
      "Couldn't open link",
      new Error(`Could not open:\n${shown}\n\n${(e as Error)?.message ?? e}`),
    );
  }
}

/** A click on a link in rendered Markdown. */
export async function openMarkdownLink(target: string, openers: LinkOpeners): Promise<void> {
  const action = await linksHost.markdownLinkAction(target);
  await carryOut(action, target, openers);
}

/** A click on a resource entry. */
export async function openResource(
  resource: { kind: string; target: string; label: string },
  openers: LinkOpeners,
): Promise<void> {
  const action = await linksHost.resourceAction(resource);
  await carryOut(action, resource.target, openers);
}

/** Picture rewrites by the engine's picture-reference rules. */
export const pictureText = {
  resize: linksHost.resizePicture,
  remove: linksHost.removePicture,
};
