import { expect, it } from 'vitest';
import { isZoomInChord } from './zoom';

const press = (
  key: string,
  code: string,
  mods: Partial<Record<'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey', boolean>>,
) => ({
  key,
  code,
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  altKey: false,
  ...mods,
});

it.each([
  ['Ctrl+Shift+= (US "+")', press('+', 'Equal', { ctrlKey: true, shiftKey: true }), true],
  ['⌘⇧= reporting "="', press('=', 'Equal', { metaKey: true, shiftKey: true }), true],
  [
    'Ctrl+Shift with another key producing "+"',
    press('+', 'BracketRight', { ctrlKey: true, shiftKey: true }),
    true,
  ],
  ['without Shift (the menu handles it)', press('=', 'Equal', { ctrlKey: true }), false],
  ['with Alt', press('+', 'Equal', { ctrlKey: true, shiftKey: true, altKey: true }), false],
  ['Shift alone', press('+', 'Equal', { shiftKey: true }), false],
  ['Ctrl+Shift+-', press('_', 'Minus', { ctrlKey: true, shiftKey: true }), false],
])('%s', (_, e, want) => {
  expect(isZoomInChord(e)).toBe(want);
});
