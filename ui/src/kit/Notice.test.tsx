import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { Notice, useNotice, type NoticeState } from './Notice';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: HTMLDivElement;
let root: Root;
let state: NoticeState;
function Page() {
  state = useNotice(1000);
  return <Notice text={state.notice} />;
}
const shown = () => host.querySelector('[role="status"]')?.textContent ?? null;

beforeEach(() => {
  vi.useFakeTimers();
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
  act(() => root.render(<Page />));
});
afterEach(() => {
  act(() => root.unmount());
  host.remove();
  vi.useRealTimers();
});

it('shows a line for its time, and a newer line replaces it and starts the time again', () => {
  expect(shown()).toBeNull();
  act(() => state.say('Saved'));
  expect(shown()).toBe('Saved');
  act(() => vi.advanceTimersByTime(800));
  act(() => state.say('Moved'));
  act(() => vi.advanceTimersByTime(800));
  expect(shown()).toBe('Moved');
  act(() => vi.advanceTimersByTime(200));
  expect(shown()).toBeNull();
});

it('clear takes the line down, and the old timer does not take a later line down early', () => {
  act(() => state.say('Saved'));
  act(() => state.clear());
  expect(shown()).toBeNull();
  act(() => vi.advanceTimersByTime(500));
  act(() => state.say('Again'));
  act(() => vi.advanceTimersByTime(700));
  expect(shown()).toBe('Again');
});

it('leaves no timer behind when its owner goes away', () => {
  act(() => state.say('Saved'));
  act(() => root.render(<></>));
  expect(vi.getTimerCount()).toBe(0);
});
