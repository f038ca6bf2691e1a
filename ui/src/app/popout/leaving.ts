// When a pop-out may let its item go back to the main window, and when closing it must ask
// first. Both turn on unsaved drawing changes: the window's own drawing, or a drawing
// opened over its page to be placed there. Unsaved work is never dropped by a pop-in;
// closing the window may drop it, but only after the user says so.

export interface Drawings {
  /** The window's own item is a drawing with unsaved changes. */
  own: boolean;
  /** A drawing opened over the window's page has unsaved changes. */
  over: boolean;
}

export const popInWaits = {
  going: 'Going back to the main window…',
  unsaved: 'Save first, then take it back to the main window',
} as const;

/** Why the page's pop-in button cannot be pressed now, or undefined when it can. */
export function popInWait(poppingIn: boolean, drawings: Drawings): string | undefined {
  if (poppingIn) return popInWaits.going;
  if (drawings.over) return popInWaits.unsaved;
  return undefined;
}

/** Closing the window must ask before unsaved drawing changes are lost. */
export const closeMustAsk = (drawings: Drawings) => drawings.own || drawings.over;
