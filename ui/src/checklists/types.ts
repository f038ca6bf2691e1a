// The records the checklist page reads, by their stored keys. Only what the page
// uses is named; the records may hold more.

export type ResourceKind = 'web' | 'file' | 'doc' | 'checklist';

export interface Resource {
  id: string;
  label: string;
  kind: ResourceKind;
  target: string;
  hash?: string;
  data?: string;
}

export interface Step {
  id: string;
  title: string;
  details?: string;
  resources?: Resource[];
}

export interface Section {
  id: string;
  name: string;
  collapsed?: boolean;
  tasks: Step[];
}

export interface Checklist {
  id: string;
  name: string;
  description?: string;
  resources?: Resource[];
  sections: Section[];
}

export interface Run {
  id: string;
  checklistId: string;
  startedAt: string;
  done: string[];
}

export interface Doc {
  id: string;
  name: string;
}

export interface Project {
  id: string;
  name: string;
  checklists: Checklist[];
  docs: Doc[];
  runs?: Run[];
}

/** What a link or resource points at inside the project. */
export interface ItemRef {
  kind: 'checklist' | 'doc';
  id: string;
}
