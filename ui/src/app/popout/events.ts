// The events between the main window and its pop-outs. They carry only what windows
// know; the library's changes travel through the host (`library:changed`, `sync`).
import type { ItemRef } from '../../library/types';

export const popoutEvents = {
  /** pop-out → main {label}: it listens; the main window answers with `item`. */
  ready: 'popout:ready',
  /** main → pop-out {kind, id, back, mine}: show this item (`mine`: the window asked). */
  item: 'popout:item',
  /** pop-out → main {label, kind, id, back}: the user wants another item from this window. */
  navigate: 'popout:navigate',
  /** main → pop-out {id}: open this drawing over your page. */
  showDiagram: 'popout:show-diagram',
  /** pop-out → main {label, id | null}: the drawing shown over the page changed. */
  overlay: 'popout:overlay',
  /** pop-out → main {label}: take my item back into the main window. */
  popIn: 'popout:pop-in',
  /** main → pop-out {}: the pop-in did not happen. */
  popInRefused: 'popout:pop-in-refused',
  /** main → pop-out {}: send everything still under way, then confirm. */
  flush: 'popout:flush',
  /** pop-out → main {label}: nothing is under way any more. */
  flushed: 'popout:flushed',
  /** main → pop-out {}: close yourself (asking the user first if needed). */
  close: 'popout:close',
} as const;

export interface NavigateRequest extends ItemRef {
  back?: boolean;
}

export interface ItemMessage extends ItemRef {
  back: boolean;
  /** The window asked for it (changes the main window makes alone leave the trail as it is). */
  mine: boolean;
}
