// What every page and editor reads of its surroundings.
import { createContext, useContext, type ReactNode } from 'react';
import type { Checklist, Diagram, Doc, ItemRef, Project, Resource } from './types';

export interface LibraryContextValue {
  projectName: string;
  checklists: Checklist[];
  docs: Doc[];
  diagrams: Diagram[];
  files: Resource[];
  currentId: string | null;
  navigate: (target: ItemRef) => void;
  fileDrag: boolean;
  attachFiles?: (paths: string[]) => Promise<Resource[]>;
  /** Opens a drawing in the editor; `onSaved` runs after its first save with its target and name. */
  openDiagram: (id: string, onSaved?: (target: string, name: string) => void) => void;
  /** Present on the active item's page in the main window. */
  popOut?: () => void;
  /** Present in pop-outs instead of `popOut`. */
  popIn?: () => void;
  /** Why the pop-in cannot be pressed now (it is under way, or a drawing is unsaved). */
  popInWaiting?: string;
  popInWait?: () => Promise<void>;
}

/** The lists every window's pages read of the project they belong to (empty without one). */
export function projectLists(
  project: Project | null | undefined,
): Pick<LibraryContextValue, 'projectName' | 'checklists' | 'docs' | 'diagrams' | 'files'> {
  return {
    projectName: project?.name ?? '',
    checklists: project?.checklists ?? [],
    docs: project?.docs ?? [],
    diagrams: project?.diagrams ?? [],
    files: project?.files ?? [],
  };
}

const LibraryContext = createContext<LibraryContextValue | null>(null);

export function LibraryProvider({ value, children }: { value: LibraryContextValue; children: ReactNode }) {
  return <LibraryContext.Provider value={value}>{children}</LibraryContext.Provider>;
}

export function useLibrary(): LibraryContextValue {
  const value = useContext(LibraryContext);
  if (!value) throw new Error('useLibrary must be used inside a LibraryProvider');
  return value;
}
