import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { describe, expect, it, vi } from 'vitest';
import { isBackShortcut, useBackShortcut } from './useBackShortcut';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe('back shortcut', () => {
  const key = (
    k: string,
    mods: Partial<Record<'altKey' | 'metaKey' | 'ctrlKey' | 'shiftKey', boolean>> = {},
  ) => ({
    key: k,
    altKey: false,
    metaKey: false,
    ctrlKey: false,
    shiftKey: false,
    ...mods,
  });
  const div = document.createElement('div');
  const editable = document.createElement('div');
  editable.setAttribute('contenteditable', '');
  it.each([
    ['Alt+←', key('ArrowLeft', { altKey: true }), div, true],
    ['⌘[', key('[', { metaKey: true }), div, true],
    ['Alt+Shift+←', key('ArrowLeft', { altKey: true, shiftKey: true }), div, false],
    ['Ctrl+[', key('[', { ctrlKey: true }), div, false],
    ['← alone', key('ArrowLeft'), div, false],
    ['Alt+← in a text field', key('ArrowLeft', { altKey: true }), document.createElement('input'), false],
    ['Alt+← in a text area', key('ArrowLeft', { altKey: true }), document.createElement('textarea'), false],
    ['Alt+← in a list', key('ArrowLeft', { altKey: true }), document.createElement('select'), false],
    ['Alt+← in an editable element', key('ArrowLeft', { altKey: true }), editable, false],
  ])('%s', (_, e, target, want) => {
    expect(isBackShortcut(e, target)).toBe(want);
  });
});

describe('useBackShortcut', () => {
  function Probe({ goBack }: { goBack: () => void }) {
    useBackShortcut(goBack);
    return <input aria-label="field" />;
  }
  const press = (target: EventTarget) => {
    const e = new KeyboardEvent('keydown', {
      key: 'ArrowLeft',
      altKey: true,
      bubbles: true,
      cancelable: true,
    });
    target.dispatchEvent(e);
    return e;
  };

  it('goes back on the shortcut while mounted, leaves a text field its own key, and stops when unmounted', () => {
    const host = document.createElement('div');
    document.body.append(host);
    const root = createRoot(host);
    const goBack = vi.fn();
    act(() => root.render(<Probe goBack={goBack} />));

    expect(press(document.body).defaultPrevented).toBe(true);
    expect(goBack).toHaveBeenCalledTimes(1);
    expect(press(host.querySelector('input')!).defaultPrevented).toBe(false);
    expect(goBack).toHaveBeenCalledTimes(1);

    act(() => root.unmount());
    press(document.body);
    expect(goBack).toHaveBeenCalledTimes(1);
    host.remove();
  });
});
