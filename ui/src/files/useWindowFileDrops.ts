// Files dropped on a window (main or pop-out) where no drop zone takes them: they are
// added to the project the window shows, each file once. Listens while mounted.
import { useEffect } from 'react';
import type { LibraryOps } from '../library/ops';
import type { LibraryMirror } from '../library/service';
import { activeProject, type Library } from '../library/types';
import { addDroppedFiles } from './actions';
import { installFileDrops } from './fileDrag';

export function useWindowFileDrops(mirror: LibraryMirror<Library>, ops: LibraryOps): void {
  useEffect(
    () =>
      installFileDrops((paths) => {
        const p = activeProject(mirror.current);
        if (p)
          void addDroppedFiles(ops, p, paths).catch((e) => console.error('Could not add dropped files', e));
      }),
    [mirror, ops],
  );
}
