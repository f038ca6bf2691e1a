// The drawing editor's keys, read ahead of the drawing component: Escape closes the
// bar's menus, Ctrl+S (⌘S) saves, Ctrl+Shift+S saves a copy, Ctrl+O opens nothing
// (the component would offer its own file dialog), and Tab walks text editing between
// the shapes that hold text. What each key does is a plain function of the event and
// of the editor's targets, so it runs without a drawing.

/** The fields of a keydown event read here. */
export interface KeyLike {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  isComposing: boolean;
  preventDefault(): void;
  stopPropagation(): void;
}

/** What the keys reach in the editor. */
export interface KeyTargets {
  /** Closes the bar's menus. */
  dismiss(): void;
  /** Ctrl+S (copy false) or Ctrl+Shift+S (copy true); the editor decides whether there is anything to do. */
  save(copy: boolean): void;
  /** Moves text editing to the next (or previous) text holder; false when there is none to move to. */
  moveBetweenTexts(backwards: boolean): boolean;
}

/** Handles one keydown in the capture phase; a key it takes does not reach the drawing component. */
export function onEditorKey(e: KeyLike, to: KeyTargets): void {
  const mod = e.ctrlKey || e.metaKey;
  const take = () => {
    e.preventDefault();
    e.stopPropagation();
  };
  if (e.key === 'Escape') {
    to.dismiss();
    return;
  }
  if (mod && !e.altKey && e.key.toLowerCase() === 'o') {
    take();
    return;
  }
  if (mod && !e.altKey && e.key.toLowerCase() === 's') {
    take();
    to.save(e.shiftKey);
    return;
  }
  if (e.key === 'Tab' && !mod && !e.altKey && !e.isComposing) {
    if (to.moveBetweenTexts(e.shiftKey)) take();
  }
}
