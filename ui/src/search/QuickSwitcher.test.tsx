import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';
import type { SearchResult } from '../host/search';
import { QuickSwitcher } from './QuickSwitcher';
import { mountedPerTest } from '../testing/mounted';

vi.mock('../host/ops', () => ({ events: { listen: () => () => {} } }));
Element.prototype.scrollIntoView = () => {};

const mounted = mountedPerTest();

const result = (
  projectId: string,
  itemId: string,
  snippet: string,
  ranges: [number, number][],
): SearchResult => ({
  projectId,
  projectName: `Project ${projectId}`,
  kind: 'checklist',
  itemId,
  itemName: `List ${itemId}`,
  stepId: `s-${itemId}`,
  field: 'title',
  snippet,
  ranges,
});

const wait = (ms: number) =>
  act(async () => {
    await new Promise((r) => setTimeout(r, ms));
  });
const key = (el: EventTarget, k: string, mods: KeyboardEventInit = {}) =>
  act(
    () =>
      void el.dispatchEvent(
        new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...mods }),
      ),
  );
const type = (el: HTMLInputElement, text: string) =>
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(el, text);
    el.dispatchEvent(new Event('input', { bubbles: true }));
  });
const box = () => mounted.host.querySelector<HTMLInputElement>('[role="combobox"]');

describe('QuickSwitcher', () => {
  it('opens on Ctrl+K, shows the latest query’s answer only, walks results with the arrows and opens on Enter', async () => {
    const answers: Record<string, SearchResult[]> = {
      b: [result('p1', 'old', 'stale', [])],
      br: [result('p2', 'c1', 'the breaker', [[4, 11]]), result('p1', 'c2', 'breaker panel', [[0, 7]])],
    };
    // The answer to "b" arrives after the answer to "br".
    const search = (q: string) =>
      new Promise<SearchResult[]>((resolve) =>
        setTimeout(() => resolve(answers[q] ?? []), q === 'b' ? 200 : 0),
      );
    const onOpen = vi.fn();
    act(() => mounted.root.render(<QuickSwitcher onOpen={onOpen} search={search} />));
    expect(box()).toBeNull();
    await key(window, 'k', { ctrlKey: true });
    expect(document.activeElement).toBe(box());
    await type(box()!, 'b');
    await wait(80);
    await type(box()!, 'br');
    await wait(300);
    const options = [...mounted.host.querySelectorAll('[role="option"]')];
    expect(options.map((o) => o.textContent)).toEqual(['List c1Stepthe breaker', 'List c2Stepbreaker panel']);
    expect(
      [...mounted.host.querySelectorAll('[role="group"]')].map((g) => g.getAttribute('aria-label')),
    ).toEqual(['Project p2', 'Project p1']);
    expect(options[0].querySelector('mark')?.textContent).toBe('breaker');
    expect(mounted.host.querySelector('[role="status"]')?.textContent).toBe('2 results');
    await key(box()!, 'ArrowDown');
    expect(box()!.getAttribute('aria-activedescendant')).toBe(options[1].id);
    expect(options[1].getAttribute('aria-selected')).toBe('true');
    await key(box()!, 'Enter');
    expect(onOpen).toHaveBeenCalledWith(expect.objectContaining({ itemId: 'c2' }));
    expect(box()).toBeNull();
  });

  it('closes on Escape and gives the focus back', async () => {
    act(() =>
      mounted.root.render(
        <>
          <button>before</button>
          <QuickSwitcher onOpen={() => {}} search={() => Promise.resolve([])} />
        </>,
      ),
    );
    const before = mounted.host.querySelector('button')!;
    before.focus();
    await key(window, 'k', { ctrlKey: true });
    await wait(20);
    expect(mounted.host.querySelector('[role="status"]')?.textContent).toBe('Nothing recent');
    await key(box()!, 'Escape');
    expect(box()).toBeNull();
    expect(document.activeElement).toBe(before);
  });
});
