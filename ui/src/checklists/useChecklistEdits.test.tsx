// The checklist page's edit queue: quick edits build on each other, never on an older
// checklist than the last one handed to the library.
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { describe, expect, test, vi } from 'vitest';
import type { Checklist } from './types';
import { useChecklistEdits, type EditsSource } from './useChecklistEdits';

vi.mock('../host/dialog', () => ({ dialog: { message: vi.fn() } }));
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function renderHook<T>(hook: () => T): { result: { current: T } } {
  const result = {} as { current: T };
  function Probe() {
    result.current = hook();
    return null;
  }
  const root = createRoot(document.createElement('div'));
  act(() => root.render(<Probe />));
  return { result };
}

const named = (name: string): Checklist =>
  ({ id: 'c', name, description: '', resources: [], sections: [] }) as unknown as Checklist;

describe('the edit queue', () => {
  test('an answer that arrives before the page has drawn it does not let the next edit build on the older checklist', async () => {
    let answer: () => void = () => {};
    const sent: Checklist[] = [];
    const source: { current: EditsSource } = {
      current: {
        checklist: named('A'),
        updateChecklist: (c) => {
          sent.push(c);
          return new Promise<void>((r) => (answer = r));
        },
      },
    };
    const { result } = renderHook(() => useChecklistEdits(source));
    act(() => result.current.edit((c) => ({ ...c, name: c.name + 'B' })));
    // Answered, but the page still shows "A".
    await act(async () => answer());
    act(() => result.current.edit((c) => ({ ...c, name: c.name + 'C' })));
    expect(sent.map((c) => c.name)).toEqual(['AB', 'ABC']);
    // Once the page shows the answered checklist, edits build on what it shows.
    source.current.checklist = named('AB');
    await act(async () => answer());
    source.current.checklist = named('ABC*');
    act(() => result.current.edit((c) => ({ ...c, name: c.name + 'D' })));
    expect(sent.map((c) => c.name)).toEqual(['AB', 'ABC', 'ABC*D']);
  });
});
