// Alt+↑ / Alt+↓ on the checklist page: moves the focused step or section one place (see
// moveByKey), offers the move's undo on the page's undo bar, and puts the focus back on
// the same control of the moved row once the page shows it (a row that moves may be
// taken out of the page and put back, which drops the focus).
import { useLayoutEffect, useRef, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import { deletedSectionWords, deletedStepWords } from './edit';
import { allSteps } from './logic';
import { moveKeyDirection, movedByKey, movingFrom, type Moving } from './moveByKey';
import { typingIn } from './parts';
import type { Checklist } from './types';

const FOCUSABLE = 'summary, button, input, a[href], [tabindex]';

const rowOf = (page: HTMLElement, what: Moving) =>
  [...page.querySelectorAll<HTMLElement>(`[data-vdl="${what.kind}"]`)].find((e) => e.dataset.id === what.id);

/** The words of the undo bar for a move: "“Unlock”", "that section". */
function movedWords(c: Checklist, what: Moving): string {
  if (what.kind === 'step') {
    const step = allSteps(c).find((t) => t.id === what.id);
    return step ? deletedStepWords(step) : 'that step';
  }
  const section = c.sections.find((s) => s.id === what.id);
  return section ? deletedSectionWords(section) : 'that section';
}

export function useKeyboardReorder(
  shown: Checklist,
  current: () => Checklist,
  edit: (change: (c: Checklist) => Checklist) => void,
  offerUndo: (words: string, before: Checklist, key: string) => void,
) {
  // The moved row and which of its controls held the focus, until the page shows the move.
  const pending = useRef<{ what: Moving; control: number } | null>(null);

  const onKeyDown = (e: ReactKeyboardEvent<HTMLElement>) => {
    const by = moveKeyDirection(e);
    if (by === null) return;
    const focus = document.activeElement;
    const what = movingFrom(focus, typingIn(focus));
    if (!what) return;
    e.preventDefault();
    const before = current();
    const next = movedByKey(before, what, by);
    if (!next) return;
    const row = rowOf(e.currentTarget, what);
    const controls = row ? [...row.querySelectorAll(FOCUSABLE)] : [];
    pending.current = { what, control: Math.max(0, controls.indexOf(focus as Element)) };
    offerUndo(movedWords(before, what), before, `move:${what.id}`);
    edit(() => next);
  };

  useLayoutEffect(() => {
    const p = pending.current;
    if (!p) return;
    pending.current = null;
    const row = rowOf(document.body, p.what);
    if (!row || row.contains(document.activeElement)) return;
    const controls = [...row.querySelectorAll<HTMLElement>(FOCUSABLE)];
    const target = controls[p.control] ?? controls[0];
    target?.focus({ preventScroll: true });
    // The row, not the control: a control in a pinned head always counts as in view.
    row.scrollIntoView?.({ block: 'nearest' });
  }, [shown]);

  return { onKeyDown };
}
