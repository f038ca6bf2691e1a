// The back shortcut (Alt+← elsewhere, ⌘[ on Apple systems; `backShortcut()` names it):
// which key presses it is, and the window-wide listener that goes back on it. A press in a
// text field, a list or editable text is left to that element (there it moves the caret).
import { useEffect } from 'react';

/** Whether a key press is the back shortcut, given where the focus is. */
export function isBackShortcut(
  e: Pick<KeyboardEvent, 'key' | 'altKey' | 'metaKey' | 'ctrlKey' | 'shiftKey'>,
  target: EventTarget | null,
): boolean {
  const metaBracket = e.key === '[' && e.metaKey && !e.altKey && !e.ctrlKey && !e.shiftKey;
  const altLeft = e.key === 'ArrowLeft' && e.altKey && !e.metaKey && !e.ctrlKey && !e.shiftKey;
  if (!metaBracket && !altLeft) return false;
  return !isTextTarget(target);
}

export function isTextTarget(target: EventTarget | null): boolean {
  if (!target || typeof (target as Element).tagName !== 'string') return false;
  const el = target as HTMLElement;
  const tag = el.tagName.toLowerCase();
  if (tag === 'input' || tag === 'textarea' || tag === 'select') return true;
  const editable = el.getAttribute('contenteditable');
  return editable === '' || editable === 'true' || el.isContentEditable === true;
}

/** Calls `goBack` on the back shortcut anywhere in the window, while mounted. */
export function useBackShortcut(goBack: () => void): void {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!isBackShortcut(e, e.target)) return;
      e.preventDefault();
      goBack();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [goBack]);
}
