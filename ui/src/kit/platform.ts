// Which platform the window runs on, and the text of a keyboard shortcut there. Every
// shortcut shown to the user goes through `shortcut()`, so a page never spells "⌘" or
// "Ctrl+" itself: `shortcut('N', { shift: true })` is "⇧⌘N" on Apple systems and
// "Ctrl+Shift+N" elsewhere.
import { hostOs } from '../host/bridge';

export function isApple(userAgent: string): boolean {
  return /Mac|iPhone|iPad/.test(userAgent);
}

/** Shortcut texts use ⌘ on Apple systems (as the web view's user agent names them). */
export const apple =
  isApple(typeof navigator === 'undefined' ? '' : navigator.userAgent) || hostOs.platform === 'macos';

export interface ShortcutKeys {
  shift?: boolean;
  alt?: boolean;
  /** Without the command key (⌘ / Ctrl), as the back shortcut Alt+← is. */
  mod?: boolean;
}

/** A shortcut's text on Apple systems (`onApple`) or elsewhere. Apple writes the modifiers
 * as symbols in the order ⌥⇧⌘ before the key; elsewhere they are words joined by "+". */
export function shortcutText(
  key: string,
  { shift = false, alt = false, mod = true }: ShortcutKeys,
  onApple: boolean,
) {
  if (onApple) return `${alt ? '⌥' : ''}${shift ? '⇧' : ''}${mod ? '⌘' : ''}${key}`;
  return `${mod ? 'Ctrl+' : ''}${shift ? 'Shift+' : ''}${alt ? 'Alt+' : ''}${key}`;
}

/** A shortcut's text on this platform: "⌘," / "Ctrl+,", "⇧⌘N" / "Ctrl+Shift+N". */
export function shortcut(key: string, keys: ShortcutKeys = {}): string {
  return shortcutText(key, keys, apple);
}

/** The back shortcut's text: ⌘[ on Apple systems, Alt+← elsewhere. */
export function backShortcut(): string {
  return apple ? shortcut('[') : shortcut('←', { alt: true, mod: false });
}
