// Reordering by keyboard: Alt+↑ / Alt+↓ on a focused step or section head moves it one
// place, by the same moves a drag makes (a step crosses into the neighbouring section at
// either end of its own; a section passes its neighbour). A step that enters a folded
// section unfolds it, so the moved row stays in sight and keeps the focus.
import { moveSection, moveStep } from './edit';
import { withSectionFolded } from './logic';
import type { KeyPress } from './keys';
import type { Checklist } from './types';

export type Moving = { kind: 'step' | 'section'; id: string };

/** -1 for Alt+↑, +1 for Alt+↓, null for any other key. */
export function moveKeyDirection(e: KeyPress & { shiftKey: boolean }): -1 | 1 | null {
  if (!e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return null;
  if (e.key === 'ArrowUp') return -1;
  if (e.key === 'ArrowDown') return 1;
  return null;
}

/**
 * What the key press is on: the step row holding the focus, or the section whose head
 * holds it. Keys typed into a field are the field's own (`typing`).
 */
export function movingFrom(focus: Element | null, typing: boolean): Moving | null {
  if (!focus || typing) return null;
  const step = focus.closest<HTMLElement>('[data-vdl="step"]');
  if (step?.dataset.id)
    return focus.closest('.vdl-step-editor') ? null : { kind: 'step', id: step.dataset.id };
  const head = focus.closest('.vdl-section-head');
  const section = head?.closest<HTMLElement>('[data-vdl="section"]');
  return section?.dataset.id ? { kind: 'section', id: section.dataset.id } : null;
}

/** The checklist with the item moved one place, or null when it cannot move that way. */
export function movedByKey(c: Checklist, what: Moving, by: -1 | 1): Checklist | null {
  if (what.kind === 'section') {
    const i = c.sections.findIndex((s) => s.id === what.id);
    if (i < 0 || i + by < 0 || i + by >= c.sections.length) return null;
    const before = by < 0 ? c.sections[i - 1].id : (c.sections[i + 2]?.id ?? null);
    return moveSection(c, what.id, before);
  }
  const si = c.sections.findIndex((s) => s.tasks.some((t) => t.id === what.id));
  if (si < 0) return null;
  const tasks = c.sections[si].tasks;
  const i = tasks.findIndex((t) => t.id === what.id);
  if (i + by >= 0 && i + by < tasks.length) {
    const beforeId = by < 0 ? tasks[i - 1].id : (tasks[i + 2]?.id ?? null);
    return moveStep(c, what.id, { sectionId: c.sections[si].id, beforeId });
  }
  const next = c.sections[si + by];
  if (!next) return null;
  const moved = moveStep(c, what.id, {
    sectionId: next.id,
    beforeId: by < 0 ? null : (next.tasks[0]?.id ?? null),
  });
  return next.collapsed ? withSectionFolded(moved, next.id, false) : moved;
}
