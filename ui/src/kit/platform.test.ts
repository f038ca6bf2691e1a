import { describe, expect, it } from 'vitest';
import { isApple, shortcutText } from './platform';

describe('platform', () => {
  it.each([
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 13_0)', true],
    ['Mozilla/5.0 (iPad; CPU OS 16_0)', true],
    ['Mozilla/5.0 (X11; Linux x86_64) QtWebEngine/6.4.2', false],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', false],
  ])('%s is Apple: %s', (ua, want) => {
    expect(isApple(ua)).toBe(want);
  });

  it.each([
    [',', {}, '⌘,', 'Ctrl+,'],
    ['N', { shift: true }, '⇧⌘N', 'Ctrl+Shift+N'],
    ['S', { shift: true, alt: true }, '⌥⇧⌘S', 'Ctrl+Shift+Alt+S'],
    ['←', { alt: true, mod: false }, '⌥←', 'Alt+←'],
  ])('shortcut %s %o reads %s on Apple systems and %s elsewhere', (key, keys, onApple, elsewhere) => {
    expect(shortcutText(key, keys, true)).toBe(onApple);
    expect(shortcutText(key, keys, false)).toBe(elsewhere);
  });
});
