// The checklist page's keys and head clicks as plain decisions: what a key press or a
// click on a section or step head does, given where it landed. The views only ask these
// and then act, so the rules can be tested without a page.

/** Whether the click landed on a control inside the head (`stop`), which keeps the click. */
export function isInteractive(target: EventTarget | null, stop: Element): boolean {
  for (let e = target instanceof Element ? target : null; e && e !== stop; e = e.parentElement) {
    if (/^(INPUT|BUTTON|LABEL|A|TEXTAREA|SELECT)$/.test(e.tagName)) return true;
  }
  return false;
}

/**
 * A click on a section or step head: `pass` leaves it to the control it landed on,
 * `hold` swallows it (a head that cannot fold now must not fold by itself), `fold`
 * swallows it and folds or unfolds.
 */
export function headClick(interactive: boolean, canFold: boolean): 'pass' | 'hold' | 'fold' {
  if (interactive) return 'pass';
  return canFold ? 'fold' : 'hold';
}

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  repeat: boolean;
}

/** E over a step row opens its editor (the step id answered), unless keys go into a field. */
export function editKeyStep(e: KeyPress, typing: boolean, hovered: string | null): string | null {
  if (e.key !== 'e' && e.key !== 'E') return null;
  if (e.ctrlKey || e.metaKey || e.altKey || e.repeat) return null;
  if (typing) return null;
  return hovered;
}

/**
 * Ctrl+Z (⌘Z on Apple systems) outside a text field, while the undo bar shows, is the
 * bar's Undo: the last deletion comes back. In a field it stays the field's own undo.
 */
export function undoesOffer(
  e: KeyPress & { shiftKey: boolean },
  typing: boolean,
  offering: boolean,
  onApple: boolean,
): boolean {
  if (!offering || typing || e.shiftKey || e.altKey) return false;
  if (e.key !== 'z' && e.key !== 'Z') return false;
  return onApple ? e.metaKey && !e.ctrlKey : e.ctrlKey && !e.metaKey;
}
