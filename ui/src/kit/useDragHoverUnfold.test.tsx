import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { unfoldDelay, useDragHoverUnfold, type DragHoverUnfold } from './useDragHoverUnfold';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: HTMLDivElement;
let root: Root;
let unfolds: DragHoverUnfold;
function Tree() {
  unfolds = useDragHoverUnfold();
  return null;
}

beforeEach(() => {
  vi.useFakeTimers();
  host = document.createElement('div');
  root = createRoot(host);
  act(() => root.render(<Tree />));
});
afterEach(() => {
  act(() => root.unmount());
  vi.useRealTimers();
});

type Step = (opened: string[]) => void;
const hover =
  (key: string): Step =>
  (opened) =>
    unfolds.hover(key, () => opened.push(key));
const wait =
  (ms: number): Step =>
  () =>
    vi.advanceTimersByTime(ms);

it.each<[string, Step[], string[]]>([
  ['held over a folder, it opens', [hover('a'), wait(unfoldDelay)], ['a']],
  ['not yet', [hover('a'), wait(unfoldDelay - 1)], []],
  [
    'left before the time, it stays folded',
    [hover('a'), wait(300), () => unfolds.leave('a'), wait(unfoldDelay)],
    [],
  ],
  [
    'leaving another node does not stop the wait',
    [hover('a'), () => unfolds.leave('b'), wait(unfoldDelay)],
    ['a'],
  ],
  [
    'passing over it again does not start the wait over',
    [hover('a'), wait(400), hover('a'), wait(250)],
    ['a'],
  ],
  [
    'moving on to another folder, only that one opens',
    [hover('a'), wait(400), hover('b'), wait(unfoldDelay)],
    ['b'],
  ],
  ['the drag ending stops the wait', [hover('a'), () => unfolds.cancel(), wait(unfoldDelay)], []],
  [
    'held again after opening, it waits anew',
    [hover('a'), wait(unfoldDelay), hover('a'), wait(unfoldDelay)],
    ['a', 'a'],
  ],
])('%s', (_, steps, want) => {
  const opened: string[] = [];
  act(() => steps.forEach((step) => step(opened)));
  expect(opened).toEqual(want);
});

it('leaves no timer behind when the tree goes away', () => {
  act(() => unfolds.hover('a', () => {}));
  act(() => root.render(<></>));
  expect(vi.getTimerCount()).toBe(0);
});
