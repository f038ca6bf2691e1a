import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { BackBar } from './BackBar';
import { mountedPerTest } from '../testing/mounted';

const mounted = mountedPerTest();

const back = () => mounted.host.querySelector<HTMLButtonElement>('.vdl-back')!;
const dismiss = () => mounted.host.querySelector<HTMLButtonElement>('[aria-label="Dismiss Back"]')!;

describe('the back bar', () => {
  it.each([
    ['the page it returns to', 'Stage plan', 'Back to Stage plan'],
    ['"the last page" for a page without a name', '', 'Back to the last page'],
    ['"the last page" for a page no longer found', undefined, 'Back to the last page'],
  ])('names %s, in its text and its tooltip', (_what, name, text) => {
    act(() => mounted.root.render(<BackBar name={name} onBack={() => {}} onDismiss={() => {}} />));
    expect(back().textContent).toBe(text);
    expect(back().title.startsWith(`${text} (`)).toBe(true);
  });

  it('goes back or dismisses the trail, each from its own button', () => {
    const onBack = vi.fn();
    const onDismiss = vi.fn();
    act(() => mounted.root.render(<BackBar name="Doors" onBack={onBack} onDismiss={onDismiss} />));
    act(() => back().click());
    expect([onBack.mock.calls.length, onDismiss.mock.calls.length]).toEqual([1, 0]);
    act(() => dismiss().click());
    expect([onBack.mock.calls.length, onDismiss.mock.calls.length]).toEqual([1, 1]);
  });
});
