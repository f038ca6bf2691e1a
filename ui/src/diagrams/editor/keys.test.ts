import { describe, expect, it } from 'vitest';
import { onEditorKey } from './keys';

type Mods = Partial<{
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  isComposing: boolean;
}>;

/** Presses one key against recording targets; `movable` says whether Tab finds a text to move to. */
function press(key: string, mods: Mods = {}, movable = true) {
  const seen: string[] = [];
  let taken = 0;
  onEditorKey(
    {
      key,
      ctrlKey: false,
      metaKey: false,
      altKey: false,
      shiftKey: false,
      isComposing: false,
      ...mods,
      preventDefault: () => taken++,
      stopPropagation: () => taken++,
    },
    {
      dismiss: () => seen.push('dismiss'),
      save: (copy) => seen.push(copy ? 'save copy' : 'save'),
      moveBetweenTexts: (backwards) => (seen.push(backwards ? 'previous text' : 'next text'), movable),
    },
  );
  return { seen, taken: taken === 2 ? true : taken === 0 ? false : 'half' };
}

describe('the drawing editor keys', () => {
  it.each([
    ['Escape closes the menus and leaves the key to the component', 'Escape', {}, ['dismiss'], false],
    ['Ctrl+S saves', 's', { ctrlKey: true }, ['save'], true],
    ['⌘S saves', 's', { metaKey: true }, ['save'], true],
    [
      'Ctrl+Shift+S (reported as capital S) saves a copy',
      'S',
      { ctrlKey: true, shiftKey: true },
      ['save copy'],
      true,
    ],
    ['Ctrl+O is swallowed so the component offers no file dialog', 'o', { ctrlKey: true }, [], true],
    [
      'Ctrl+Alt+S (AltGr on some keyboards) is typing, not saving',
      's',
      { ctrlKey: true, altKey: true },
      [],
      false,
    ],
    ['a plain S is typing', 's', {}, [], false],
    ['Tab moves to the next text', 'Tab', {}, ['next text'], true],
    ['Shift+Tab moves to the previous text', 'Tab', { shiftKey: true }, ['previous text'], true],
    ['Tab while composing belongs to the input method', 'Tab', { isComposing: true }, [], false],
    ['Ctrl+Tab is not for texts', 'Tab', { ctrlKey: true }, [], false],
  ])('%s', (_, key, mods, seen, taken) => {
    expect(press(key, mods)).toEqual({ seen, taken });
  });

  it('leaves Tab to the component when there is no text to move to', () => {
    expect(press('Tab', {}, false)).toEqual({ seen: ['next text'], taken: false });
  });
});
