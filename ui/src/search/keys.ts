// The quick switcher's keys as plain functions: which key opens it, and what a key does
// inside it (move the choice, open the chosen result, close).
export type SwitcherKey =
  { kind: 'move'; to: number } | { kind: 'open' } | { kind: 'close' } | { kind: 'none' };

type Keyish = Pick<KeyboardEvent, 'key' | 'altKey' | 'metaKey' | 'ctrlKey' | 'shiftKey'>;

/** Ctrl+K, or ⌘K on Apple systems. */
export function isSwitcherShortcut(e: Keyish, apple: boolean): boolean {
  if (e.key.toLowerCase() !== 'k' || e.altKey || e.shiftKey) return false;
  return apple ? e.metaKey && !e.ctrlKey : e.ctrlKey && !e.metaKey;
}

/** What a key does in the switcher with `count` results and `selected` chosen. */
export function switcherKey(e: Keyish, count: number, selected: number): SwitcherKey {
  switch (e.key) {
    case 'ArrowDown':
      return count ? { kind: 'move', to: (selected + 1) % count } : { kind: 'none' };
    case 'ArrowUp':
      return count ? { kind: 'move', to: (selected - 1 + count) % count } : { kind: 'none' };
    case 'Home':
      return e.ctrlKey && count ? { kind: 'move', to: 0 } : { kind: 'none' };
    case 'End':
      return e.ctrlKey && count ? { kind: 'move', to: count - 1 } : { kind: 'none' };
    case 'Enter':
      return count && selected >= 0 ? { kind: 'open' } : { kind: 'none' };
    case 'Escape':
      return { kind: 'close' };
    default:
      return { kind: 'none' };
  }
}
