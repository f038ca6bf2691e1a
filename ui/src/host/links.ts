// Links and picture references over the host: what opening a target does (the engine
// decides), and the engine's rewrites of a picture reference in Markdown text.
import { host } from './bridge';
import type { ItemRef } from '../library/types';

/** The engine's answer to opening a link; the interface only carries it out. */
export interface LinkAction {
  action: 'nothing' | 'internal' | 'viewer' | 'path' | 'url' | 'ignore';
  item?: ItemRef;
  /** With "viewer": which in-app viewer shows the target ("image", "video" or "pdf"). */
  viewer?: string;
  target: string;
  name: string;
}

export const linksHost = {
  /** Opening a link clicked in rendered Markdown. */
  markdownLinkAction: (target: string) => host.call<LinkAction>('markdown.linkAction', { target }),
  /** Opening a resource entry. */
  resourceAction: (resource: { kind: string; target: string; label: string }) =>
    host.call<LinkAction>('markdown.linkAction', resource),
  resizePicture: (text: string, target: string, width: number | null) =>
    host.call<string>('markdown.resizePicture', { text, target, width }),
  removePicture: (text: string, target: string) =>
    host.call<string>('markdown.removePicture', { text, target }),
};
