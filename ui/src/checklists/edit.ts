// Editing a checklist in place: every function builds a new checklist (or resource
// list) from the old one, sharing what did not change, ready for `updateChecklist`.
import { lastComponent } from '../kit/paths';
import { isBlank } from './logic';
import type { Checklist, Resource, Section, Step } from './types';

export const newId = (): string => crypto.randomUUID();

const mapSections = (c: Checklist, f: (s: Section) => Section): Checklist => {
  let changed = false;
  const sections = c.sections.map((s) => {
    const n = f(s);
    if (n !== s) changed = true;
    return n;
  });
  return changed ? { ...c, sections } : c;
};

const mapStep = (c: Checklist, stepId: string, f: (t: Step) => Step): Checklist =>
  mapSections(c, (s) => {
    const i = s.tasks.findIndex((t) => t.id === stepId);
    if (i < 0) return s;
    const next = f(s.tasks[i]);
    if (next === s.tasks[i]) return s;
    const tasks = s.tasks.slice();
    tasks[i] = next;
    return { ...s, tasks };
  });

// ---- Names ----

export function renameChecklist(c: Checklist, text: string): Checklist {
  const name = text.trim() || 'Untitled checklist';
  return name === c.name ? c : { ...c, name };
}

export function renameSection(c: Checklist, sectionId: string, text: string): Checklist {
  const name = text.trim() || 'Untitled section';
  return mapSections(c, (s) => (s.id === sectionId && s.name !== name ? { ...s, name } : s));
}

/** A blank title keeps the step's previous one. */
export function renameStep(c: Checklist, stepId: string, text: string): Checklist {
  const title = text.trim();
  if (!title) return c;
  return mapStep(c, stepId, (t) => (t.title === title ? t : { ...t, title }));
}

export const setDescription = (c: Checklist, description: string): Checklist =>
  c.description === description ? c : { ...c, description };

export const setStepDetails = (c: Checklist, stepId: string, details: string): Checklist =>
  mapStep(c, stepId, (t) => (t.details === details ? t : { ...t, details }));

export const setStepResources = (c: Checklist, stepId: string, resources: Resource[]): Checklist =>
  mapStep(c, stepId, (t) => ({ ...t, resources }));

export const setChecklistResources = (c: Checklist, resources: Resource[]): Checklist => ({
  ...c,
  resources,
});

// ---- Sections ----

export function addSection(c: Checklist): Checklist {
  const section: Section = {
    id: newId(),
    name: `Section ${c.sections.length + 1}`,
    collapsed: false,
    tasks: [],
  };
  return { ...c, sections: [...c.sections, section] };
}

/** Removes a section; a checklist always keeps one (empty, unnamed) section. */
export function deleteSection(c: Checklist, sectionId: string): Checklist {
  const sections = c.sections.filter((s) => s.id !== sectionId);
  if (sections.length === c.sections.length) return c;
  if (sections.length === 0) sections.push({ id: newId(), name: '', collapsed: false, tasks: [] });
  return { ...c, sections };
}

/** Takes the only heading off: the steps stay, as one plain list. */
export function unpack(c: Checklist, sectionId: string): Checklist {
  return mapSections(c, (s) => (s.id === sectionId ? { ...s, name: '', collapsed: false } : s));
}

export interface Question {
  message: string;
  title: string;
  ok: string;
  cancel: string;
}

const plural = (k: number) => (k === 1 ? '' : 's');

export function deleteSectionQuestion(section: Section): Question {
  const name = section.name.trim() ? section.name : 'this section';
  const k = section.tasks.length;
  return k > 0
    ? {
        message: `Delete “${name}” and the ${k} step${plural(k)} in it?`,
        title: 'Delete section',
        ok: `Delete ${k} step${plural(k)}`,
        cancel: 'Keep',
      }
    : { message: `Delete “${name}”?`, title: 'Delete section', ok: 'Delete', cancel: 'Keep' };
}

export const deletedSectionWords = (section: Section): string =>
  section.name.trim() ? `“${section.name}”` : 'that section';

// ---- Steps ----

/** Appends a step titled with the trimmed text; a blank text changes nothing. */
export function addStep(c: Checklist, sectionId: string, text: string): Checklist {
  const title = text.trim();
  if (!title) return c;
  const step: Step = { id: newId(), title, details: '', resources: [] };
  return mapSections(c, (s) => (s.id === sectionId ? { ...s, tasks: [...s.tasks, step] } : s));
}

export function deleteStep(c: Checklist, stepId: string): Checklist {
  return mapSections(c, (s) =>
    s.tasks.some((t) => t.id === stepId) ? { ...s, tasks: s.tasks.filter((t) => t.id !== stepId) } : s,
  );
}

/** The question asked before deleting a step, or null when it has nothing to lose. */
export function deleteStepQuestion(step: Step): Question | null {
  if (isBlank(step.details) && (step.resources?.length ?? 0) === 0) return null;
  return {
    message: `Delete “${step.title}” and its details?`,
    title: 'Delete step',
    ok: 'Delete',
    cancel: 'Cancel',
  };
}

export const deletedStepWords = (step: Step): string => (step.title.trim() ? `“${step.title}”` : 'that step');

// ---- Moving ----

/** Where a dragged step would land: before `beforeId` in the section, or at its end (null). */
export interface StepTarget {
  sectionId: string;
  beforeId: string | null;
}

/**
 * Moves a step before another step of a section, or to the section's end when there is
 * no target step or it is gone. A target section that is gone puts it at the end of the
 * checklist's last section.
 */
export function moveStep(c: Checklist, stepId: string, target: StepTarget): Checklist {
  if (target.beforeId === stepId) return c;
  let moving: Step | undefined;
  for (const s of c.sections) moving ??= s.tasks.find((t) => t.id === stepId);
  if (!moving) return c;
  const sections = c.sections.map((s) => ({ ...s, tasks: s.tasks.filter((t) => t.id !== stepId) }));
  let into = sections.findIndex((s) => s.id === target.sectionId);
  if (into < 0) into = sections.length - 1;
  const tasks = sections[into].tasks;
  const at = target.beforeId === null ? -1 : tasks.findIndex((t) => t.id === target.beforeId);
  tasks.splice(at < 0 ? tasks.length : at, 0, moving);
  // Sections the move did not touch stay the very same values.
  const out = sections.map((s, i) => {
    const old = c.sections[i];
    return s.tasks.length === old.tasks.length && s.tasks.every((t, j) => t === old.tasks[j]) ? old : s;
  });
  return out.every((s, i) => s === c.sections[i]) ? c : { ...c, sections: out };
}

/** Moves a section before another (or to the end for null, or when the target is gone). */
export function moveSection(c: Checklist, sectionId: string, beforeId: string | null): Checklist {
  if (beforeId === sectionId) return c;
  const moving = c.sections.find((s) => s.id === sectionId);
  if (!moving) return c;
  const rest = c.sections.filter((s) => s.id !== sectionId);
  const at = beforeId === null ? -1 : rest.findIndex((s) => s.id === beforeId);
  rest.splice(at < 0 ? rest.length : at, 0, moving);
  return rest.every((s, i) => s === c.sections[i]) ? c : { ...c, sections: rest };
}

/** True when dropping the step there would leave everything where it is (no line is drawn). */
export function stepDropChangesNothing(c: Checklist, stepId: string, target: StepTarget): boolean {
  const section = c.sections.find((s) => s.tasks.some((t) => t.id === stepId));
  if (!section || section.id !== target.sectionId) return false;
  if (target.beforeId === stepId) return true;
  const i = section.tasks.findIndex((t) => t.id === stepId);
  const next = section.tasks[i + 1];
  return next ? target.beforeId === next.id : target.beforeId === null;
}

export function sectionDropChangesNothing(c: Checklist, sectionId: string, beforeId: string | null): boolean {
  const i = c.sections.findIndex((s) => s.id === sectionId);
  if (i < 0) return false;
  if (beforeId === sectionId) return true;
  const next = c.sections[i + 1];
  return next ? beforeId === next.id : beforeId === null;
}

/** Over a list of step rows: the first row (top down) whose vertical middle is below the pointer. */
export function stepBeforePointer(
  rows: { id: string; top: number; bottom: number }[],
  y: number,
): string | null {
  for (const r of rows) if ((r.top + r.bottom) / 2 > y) return r.id;
  return null;
}

/** Over a section head: before it in its upper half, else before the one after it (null: the end). */
export function sectionBeforePointer(
  sectionIds: string[],
  overId: string,
  head: { top: number; bottom: number },
  y: number,
): string | null {
  if (y < (head.top + head.bottom) / 2) return overId;
  const i = sectionIds.indexOf(overId);
  return sectionIds[i + 1] ?? null;
}

// ---- Resources ----

export type ResourceGroup = 'links' | 'files' | 'docs';

export const groupOf = (r: Resource): ResourceGroup =>
  r.kind === 'web' ? 'links' : r.kind === 'file' ? 'files' : 'docs';

export const newWebResource = (): Resource => ({ id: newId(), label: '', kind: 'web', target: '' });

export const newDocLink = (docId: string): Resource => ({
  id: newId(),
  label: '',
  kind: 'doc',
  target: docId,
});

/** The last part of a path, after "/" or "\". */
export function newFileResource(path: string, hash?: string): Resource {
  const r: Resource = { id: newId(), label: lastComponent(path), kind: 'file', target: path };
  if (hash) r.hash = hash;
  return r;
}

/** Whether the list already holds that file: the same target, or the same non-empty hash. */
export function holdsFile(resources: Resource[], file: { target: string; hash?: unknown }): boolean {
  const hash = typeof file.hash === 'string' ? file.hash : '';
  return resources.some(
    (r) => r.kind === 'file' && (r.target === file.target || (hash !== '' && r.hash === hash)),
  );
}

/** Appends the dropped files the list does not hold yet (nor twice among themselves). */
export const withAttached = (list: Resource[], files: Resource[]): Resource[] =>
  files.reduce((out, f) => (holdsFile(out, f) ? out : [...out, f]), list);

export const updateResource = (list: Resource[], id: string, change: Partial<Resource>): Resource[] =>
  list.map((r) => (r.id === id ? { ...r, ...change } : r));

/**
 * Leaving a web address field: the address becomes its normalised form, or, when
 * another web resource of the list already has it (non-empty), this one goes.
 */
export function settleAddress(list: Resource[], id: string, normalised: string): Resource[] {
  if (normalised !== '' && list.some((r) => r.id !== id && r.kind === 'web' && r.target === normalised)) {
    return list.filter((r) => r.id !== id);
  }
  return updateResource(list, id, { target: normalised });
}

/** Leaving edit mode: web resources without an address go. */
/** The list without links that have no address; the same list when there are none. */
export function dropBlankLinks(list: Resource[]): Resource[] {
  const kept = list.filter((r) => r.kind !== 'web' || r.target.trim() !== '');
  return kept.length === list.length ? list : kept;
}

/** Docs the picker offers: not the page's own item, not already linked from this list. */
export function linkableDocs<D extends { id: string }>(
  docs: D[],
  currentId: string | null,
  list: Resource[],
): D[] {
  return docs.filter((d) => d.id !== currentId && !list.some((r) => r.kind === 'doc' && r.target === d.id));
}
