import { hostOs } from '../host/bridge';
import { isApple } from './nav';

/** Shortcut texts use ⌘ on Apple systems (as the web view's user agent names them). */
export const apple =
  isApple(typeof navigator === 'undefined' ? '' : navigator.userAgent) || hostOs.platform === 'macos';
