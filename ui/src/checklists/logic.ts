// What the checklist page derives from its records; recomputed on every change.
import type { Checklist, Doc, Resource, Run, Section, Step } from './types';

/** The latest run of a checklist: greatest `startedAt` as text, the first of equals. */
export { currentRun } from '../library/types';

export const isBlank = (text: string | undefined) => !text || text.trim() === '';

/** Every step in section order. */
export function allSteps(checklist: Checklist): Step[] {
  return checklist.sections.flatMap((s) => s.tasks);
}

/** The 1-based number of each section's first step: numbers run on across sections. */
export function firstNumbers(sections: Section[]): number[] {
  const out: number[] = [];
  let next = 1;
  for (const s of sections) {
    out.push(next);
    next += s.tasks.length;
  }
  return out;
}

/** Section heads show when there is more than one section or the only one is named. */
export function isHeaded(checklist: Checklist): boolean {
  const { sections } = checklist;
  return sections.length > 1 || (sections.length === 1 && !isBlank(sections[0].name));
}

/** The step ids the run has ticked (none for no run); ids of steps since deleted stay in. */
export function tickedSet(run: Run | undefined): Set<string> {
  return new Set(run?.done ?? []);
}

export function ticks(steps: Step[], done: Set<string>): boolean[] {
  return steps.map((s) => done.has(s.id));
}

/** round(100 × done / total), halves rounded up. */
export function percentDone(done: number, total: number): number {
  if (total <= 0) return 0;
  return Math.floor((100 * done) / total + 0.5);
}

export const TICK_STRIP_MAX = 40;

export type CheckAllState = { checked: boolean; indeterminate: boolean; disabled: boolean };

export function checkAllState(done: number, total: number): CheckAllState {
  return {
    checked: total > 0 && done === total,
    indeterminate: done > 0 && done < total,
    disabled: total === 0,
  };
}

/** The presses of the details switch: how many, and what the last one set. */
export interface DetailsPulse {
  count: number;
  shown: boolean;
}

/** Whether explanations count as shown now (what the switch reads, and how new rows start). */
export function detailsShown(pulse: DetailsPulse, stepsOpen: boolean): boolean {
  return pulse.count > 0 ? pulse.shown : stepsOpen;
}

/** Pressing the switch: one more press, setting the opposite of what it showed. */
export function pressDetails(pulse: DetailsPulse, stepsOpen: boolean): DetailsPulse {
  return { count: pulse.count + 1, shown: !detailsShown(pulse, stepsOpen) };
}

/** Whether the text holds a picture reference: "![", any run without "]", then "](". */
export function hasPictureReference(markdown: string | undefined): boolean {
  return !!markdown && /!\[[^\]]*\]\(/.test(markdown);
}

/** The label shown for a resource: its own, the linked item's name, or its target. */
export function resourceLabel(
  resource: Resource,
  items: { checklists: Pick<Checklist, 'id' | 'name'>[]; docs: Pick<Doc, 'id' | 'name'>[] },
): string {
  if (!isBlank(resource.label)) return resource.label;
  if (resource.kind === 'doc' || resource.kind === 'checklist') {
    const list = resource.kind === 'doc' ? items.docs : items.checklists;
    const item = list.find((i) => i.id === resource.target);
    return item ? item.name : `(missing ${resource.kind})`;
  }
  return resource.target;
}

export function resourceNote(kind: Resource['kind']): string {
  if (kind === 'web') return '↗';
  if (kind === 'file') return '· file';
  return `· ${kind}`;
}

export function resourceTooltip(resource: Resource): string {
  return resource.kind === 'doc' || resource.kind === 'checklist' ? `Open ${resource.kind}` : resource.target;
}

/** The checklist with one section folded or opened. */
export function withSectionFolded(checklist: Checklist, sectionId: string, folded: boolean): Checklist {
  return {
    ...checklist,
    sections: checklist.sections.map((s) => (s.id === sectionId ? { ...s, collapsed: folded } : s)),
  };
}
