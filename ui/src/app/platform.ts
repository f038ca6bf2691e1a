import { hostOs } from '../host/bridge';
import { isApple } from './nav';

/** Shortcut texts use ⌘ on Apple systems (as the web view's user agent names them). */
export const apple =
  isApple(typeof navigator === 'undefined' ? '' : navigator.userAgent) || hostOs.platform === 'macos';

/** A shortcut's text on this platform: "⌘" and the key on Apple systems, "Ctrl+" and
 * the key elsewhere ("⌘," / "Ctrl+,"). `shift` adds Shift ("⇧⌘N" / "Ctrl+Shift+N"). */
export function shortcut(key: string, { shift = false } = {}): string {
  if (apple) return `${shift ? '⇧' : ''}⌘${key}`;
  return `Ctrl+${shift ? 'Shift+' : ''}${key}`;
}
