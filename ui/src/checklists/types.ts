// The records the checklist page reads: the library's own record types.
export type { Checklist, Doc, ItemRef, Project, Resource, Run, Section, Step } from '../library/types';

export type ResourceKind = 'web' | 'file' | 'doc' | 'checklist';
