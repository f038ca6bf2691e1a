// The library's records as the interface sees them (stored JSON keys as field names).

export type ItemKind = 'checklist' | 'doc';

export interface ItemRef {
  kind: ItemKind | 'diagram';
  id: string;
}

export interface Resource {
  id: string;
  kind: 'web' | 'file' | 'doc' | 'checklist' | string;
  label: string;
  target: string;
  [key: string]: unknown;
}

export interface Step {
  id: string;
  title: string;
  details: string;
  resources: Resource[];
  [key: string]: unknown;
}

export interface Section {
  id: string;
  name: string;
  collapsed: boolean;
  tasks: Step[];
}

export interface Checklist {
  id: string;
  name: string;
  description: string;
  resources: Resource[];
  sections: Section[];
  group?: string;
  updatedAt?: string;
}

export interface Doc {
  id: string;
  name: string;
  body: string;
  resources: Resource[];
  group?: string;
  updatedAt?: string;
}

export interface Diagram {
  id: string;
  name: string;
  group?: string;
  updatedAt?: string;
}

export interface Run {
  id: string;
  checklistId: string;
  startedAt: string;
  done: string[];
  [key: string]: unknown;
}

export interface ArchiveEntry {
  kind: 'project' | 'checklist' | 'doc' | 'file';
  deletedAt: string;
  item: { id: string; name?: string; label?: string; [key: string]: unknown };
}

export type FolderKind = 'checklist' | 'doc' | 'diagram' | 'file';

export interface Project {
  id: string;
  name: string;
  checklists: Checklist[];
  docs: Doc[];
  files: Resource[];
  diagrams: Diagram[];
  runs: Run[];
  archive: ArchiveEntry[];
  groups?: Partial<Record<FolderKind, string[]>>;
  fileGroups?: Record<string, string>;
  /**
   * A project the window has not opened yet arrives as a summary: its lists empty and
   * its number of checklists and docs in `itemCount`. Opening it (making it the active
   * project) brings its content.
   */
  partial?: boolean;
  itemCount?: number;
  [key: string]: unknown;
}

export interface Library {
  projects: Project[];
  activeProjectId: string;
  active: ItemRef | null;
  archive: ArchiveEntry[];
}

/** How many checklists and docs a project holds, also for a summary. */
export function itemCount(project: Project): number {
  return project.partial ? (project.itemCount ?? 0) : project.checklists.length + project.docs.length;
}

export function activeProject(library: Library): Project | undefined {
  return library.projects.find((p) => p.id === library.activeProjectId) ?? library.projects[0];
}

/** The checklist or doc an `ItemRef` names in a project, if it exists. */
export function findItem(
  project: Project | undefined,
  ref: ItemRef | null | undefined,
): Checklist | Doc | undefined {
  if (!project || !ref) return undefined;
  if (ref.kind === 'checklist') return project.checklists.find((c) => c.id === ref.id);
  if (ref.kind === 'doc') return project.docs.find((d) => d.id === ref.id);
  return undefined;
}

/**
 * Whether `a` comes after `b` in code point order, the order the engine compares texts in
 * (UTF-8 bytes). JavaScript's `>` compares UTF-16 units, which puts U+E000–U+FFFF after
 * every character past U+FFFF.
 */
function textAfter(a: string, b: string): boolean {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) {
    const x = a.charCodeAt(i);
    const y = b.charCodeAt(i);
    if (x === y) continue;
    // Surrogates (D800–DFFF) move above E000–FFFF; below D800 nothing moves.
    const shift = (u: number) => (u < 0xd800 ? u : u < 0xe000 ? u + 0x2000 : u - 0x800);
    return shift(x) > shift(y);
  }
  return a.length > b.length;
}

/** A checklist's current run: its run with the greatest `startedAt`, the first of equals. */
export function currentRun(project: Pick<Project, 'runs'>, checklistId: string): Run | undefined {
  let best: Run | undefined;
  for (const r of project.runs ?? []) {
    if (r.checklistId !== checklistId) continue;
    if (!best || textAfter(r.startedAt, best.startedAt)) best = r;
  }
  return best;
}

export function stepCount(c: Checklist): number {
  return c.sections.reduce((n, s) => n + s.tasks.length, 0);
}

/** Ticked steps of the checklist in its latest run (only steps that still exist). */
export function tickedCount(project: Project, c: Checklist): number {
  const run = currentRun(project, c.id);
  if (!run) return 0;
  const done = new Set(run.done);
  let n = 0;
  for (const s of c.sections) for (const t of s.tasks) if (done.has(t.id)) n++;
  return n;
}
