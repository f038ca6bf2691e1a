// The surroundings a page reads (see library/context), empty and inert, for tests that
// draw one page alone. Tests only.
import type { LibraryContextValue } from '../library/context';

/** A project "P" with no items, whose navigation and drawing opener do nothing. */
export const emptyLibraryContext: LibraryContextValue = {
  projectName: 'P',
  checklists: [],
  docs: [],
  diagrams: [],
  files: [],
  currentId: null,
  navigate: () => {},
  fileDrag: false,
  openDiagram: () => {},
};
