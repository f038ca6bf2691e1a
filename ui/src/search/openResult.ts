// Opening a search result: its project becomes the active one if it is not, then its
// item opens, and the step or heading it names is revealed once the page has drawn.
import type { SearchResult } from '../host/search';
import type { LibraryOps } from '../library/ops';
import type { ItemRef, Library } from '../library/types';
import { revealWhenDrawn } from './reveal';

export interface OpenDeps {
  current: () => Library;
  ops: Pick<LibraryOps, 'selectProject' | 'select'>;
  navigate: (ref: ItemRef) => void;
  openDiagram: (id: string) => void;
}

export async function openResult(r: SearchResult, deps: OpenDeps): Promise<boolean> {
  const switching = deps.current().activeProjectId !== r.projectId;
  if (switching) await deps.ops.selectProject(r.projectId);
  if (r.kind === 'checklist' || r.kind === 'doc') {
    const ref: ItemRef = { kind: r.kind, id: r.itemId };
    // Within the project, going there is a step the back trail remembers.
    if (switching) await deps.ops.select(ref);
    else deps.navigate(ref);
  } else if (r.kind === 'diagram') {
    deps.openDiagram(r.itemId);
  }
  return revealWhenDrawn(r);
}
