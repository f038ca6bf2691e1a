// What the rows and sections of the checklist page call back into: one stable object
// whose members the page refreshes on every render, so memoised rows never hold a stale
// page. Also the two drag shapes the page knows (a step, a section) and where they land.
import type { DragEvent as ReactDragEvent } from 'react';
import type { ResourceEntry } from './blocks';
import type { StepTarget } from './edit';
import type { ResourcesUpdate } from './ResourcesBlock';
import type { Checklist, Resource } from './types';

export interface PictureHandlers {
  onImageResize: (target: string, width: number | null) => void;
  onImageRemove: (target: string) => void;
  onDiagramEdit?: (target: string) => void;
}

export type Drag = { kind: 'step'; id: string; from: string } | { kind: 'section'; id: string };
export type Target = { kind: 'step'; to: StepTarget } | { kind: 'section'; before: string | null };

export interface PageActions {
  edit: (change: (c: Checklist) => Checklist) => void;
  toggleTasks: (ids: string[], done: boolean) => void;
  openEditor: (stepId: string, cursor?: number) => void;
  closeEditor: () => void;
  removeStep: (stepId: string) => void;
  removeSection: (sectionId: string) => void;
  onLinkClick: (href: string) => void;
  pictureHandlers: (place: string) => PictureHandlers;
  resourceEntries: (resources: Resource[]) => ResourceEntry[];
  /** `inEditor`: shown in an editor whose "Done editing" also finishes the block. */
  resourcesBlock: (resources: Resource[], update: ResourcesUpdate, inEditor?: boolean) => JSX.Element;
  attachZone: (label: string, held: Resource[], onAttach: (files: Resource[]) => void) => JSX.Element | null;
  hover: (stepId: string | null) => void;
  startDrag: (e: ReactDragEvent, drag: Drag, row: Element | null) => void;
  endDrag: () => void;
}
