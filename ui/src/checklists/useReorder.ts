// Reordering the checklist page by drag and drop: which step or section is held, where
// it would land (shown on the page), and the one edit a drop makes. Drops that would
// change nothing show no target and make no edit; sections land only between sections.
import { useState, type DragEvent as ReactDragEvent } from 'react';
import {
  moveSection,
  moveStep,
  sectionBeforePointer,
  sectionDropChangesNothing,
  stepBeforePointer,
  stepDropChangesNothing,
} from './edit';
import type { Drag, Target } from './pageActions';
import type { Checklist, Section } from './types';

/** Where a held item would land, or null when it may not land there or nothing would change. */
export function landing(c: Checklist, drag: Drag, t: Target | null): Target | null {
  if (!t) return null;
  const nothing =
    t.kind === 'step' && drag.kind === 'step'
      ? stepDropChangesNothing(c, drag.id, t.to)
      : t.kind === 'section' && drag.kind === 'section'
        ? sectionDropChangesNothing(c, drag.id, t.before)
        : true;
  return nothing ? null : t;
}

/** The edit a drop makes, or null when the held item and the target do not match. */
export function dropEdit(drag: Drag, t: Target): ((c: Checklist) => Checklist) | null {
  if (drag.kind === 'step' && t.kind === 'step') return (c) => moveStep(c, drag.id, t.to);
  if (drag.kind === 'section' && t.kind === 'section') return (c) => moveSection(c, drag.id, t.before);
  return null;
}

/**
 * Marks the page (as `data-drop-tucked`) while the row a drop line is drawn above has its
 * own head pinned away from where it starts: the line, hidden under the pinned heads,
 * then goes under that head too, so its glow never shows over a pinned head. Checked on
 * every drag-over, which the browser sends all through a drag, scrolled or not.
 */
export function tuckDropLine(over: Element, t: Target | null) {
  const page = over.closest('.vdl-checklist-page');
  if (!page) return;
  const [rows, id, headOf] =
    t?.kind === 'step'
      ? [page.querySelectorAll('[data-vdl="step"]'), t.to.beforeId, '.vdl-step-head']
      : [page.querySelectorAll('[data-vdl="section"]'), t?.before ?? null, '.vdl-section-head'];
  const row = id === null ? undefined : [...rows].find((r) => r.getAttribute('data-id') === id);
  // The head's fold starts where the head does while the head is not pinned.
  const head = row?.querySelector(headOf);
  const fold = head?.parentElement;
  const tucked =
    !!head && !!fold && head.getBoundingClientRect().top - fold.getBoundingClientRect().top > 0.5;
  page.toggleAttribute('data-drop-tucked', tucked);
}

/**
 * Whether a drag that starts at `from` is cancelled: on a row or a section head only
 * grips start drags, so text there can still be selected; inside the step editor the
 * editor's own drags go on.
 */
export function refusesDragFrom(from: Element | null): boolean {
  if (!from || from.closest('.vdl-grip, .vdl-step-editor')) return false;
  return !!from.closest('[data-vdl="step"], .vdl-section-head');
}

/**
 * `shown` is the checklist on the page; `current` answers it as the next edit will see
 * it (edits may still be on their way); `edit` makes the move.
 */
export function useReorder(
  shown: Checklist,
  current: () => Checklist,
  edit: (change: (c: Checklist) => Checklist) => void,
) {
  const [drag, setDrag] = useState<Drag | null>(null);
  const [target, setTarget] = useState<Target | null>(null);

  const showTarget = (t: Target | null, over?: Element) => {
    const next = drag && t ? landing(current(), drag, t) : null;
    if (over) tuckDropLine(over, next);
    setTarget((old) => (JSON.stringify(old) === JSON.stringify(next) ? old : next));
  };

  const startDrag = (e: ReactDragEvent, d: Drag, row: Element | null) => {
    e.stopPropagation();
    e.dataTransfer.setData('text/plain', d.id);
    e.dataTransfer.effectAllowed = 'move';
    if (row) {
      const r = row.getBoundingClientRect();
      e.dataTransfer.setDragImage(row, Math.min(40, r.width / 2), 16);
    }
    setDrag(d);
    setTarget(null);
  };
  const endDrag = () => {
    setDrag(null);
    setTarget(null);
  };

  const overSection = (e: ReactDragEvent<HTMLElement>, section: Section) => {
    if (!drag) return;
    const el = e.target as Element;
    const headEl = el.closest('.vdl-section-head');
    if (drag.kind === 'section') {
      if (!headEl || drag.id === section.id) {
        // Sections cannot land among another section's steps.
        if (!headEl) showTarget(null, e.currentTarget);
        if (drag.id === section.id && headEl) {
          e.preventDefault();
          showTarget(null, e.currentTarget);
        }
        return;
      }
      e.preventDefault();
      e.dataTransfer.dropEffect = 'move';
      const r = headEl.getBoundingClientRect();
      const ids = shown.sections.map((s) => s.id);
      showTarget(
        { kind: 'section', before: sectionBeforePointer(ids, section.id, r, e.clientY) },
        e.currentTarget,
      );
      return;
    }
    e.preventDefault();
    e.dataTransfer.dropEffect = 'move';
    let beforeId: string | null;
    const list = el.closest('.vdl-steps');
    if (headEl || !(list || el.closest('[data-vdl="step"]'))) {
      beforeId = headEl ? (section.tasks[0]?.id ?? null) : null;
    } else {
      const rows = [...e.currentTarget.querySelectorAll<HTMLElement>('.vdl-steps > [data-vdl="step"]')].map(
        (row) => {
          const r = row.getBoundingClientRect();
          return { id: row.dataset.taskId ?? '', top: r.top, bottom: r.bottom };
        },
      );
      beforeId = stepBeforePointer(rows, e.clientY);
    }
    showTarget({ kind: 'step', to: { sectionId: section.id, beforeId } }, e.currentTarget);
  };

  /** Over the strips before the first section and after the last: sections only. */
  const overStrip = (e: ReactDragEvent, before: string | null) => {
    if (drag?.kind !== 'section') return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'move';
    showTarget({ kind: 'section', before }, e.currentTarget as Element);
  };

  const drop = (e: ReactDragEvent) => {
    if (!drag) return;
    e.preventDefault();
    const t = target;
    const d = drag;
    setDrag(null);
    setTarget(null);
    const change = t && dropEdit(d, t);
    if (change) edit(change);
  };

  const onPageDragStart = (e: ReactDragEvent) => {
    const from = e.target instanceof Element ? e.target : (e.target as Node).parentElement;
    if (refusesDragFrom(from)) e.preventDefault();
  };

  return {
    drag,
    stepTarget: target?.kind === 'step' ? target.to : null,
    sectionTarget: target?.kind === 'section' ? target : null,
    startDrag,
    endDrag,
    overSection,
    overStrip,
    drop,
    onPageDragStart,
  };
}
