// The main window's answers to the host's events once the library is there: the menu's
// Settings, "open in a window", a quit (saving first, asking before losing changes that
// cannot be written), and a save whenever the window loses focus or is hidden.
import { useEffect } from 'react';
import { events } from '../host/ops';
import type { LibraryMirror } from '../library/service';
import { libraryService } from '../library/service';
import type { Library } from '../library/types';
import { quitAfterSaving } from './SaveProblem';

export function useHostEvents(
  mirror: LibraryMirror<Library>,
  say: (text: string) => void,
  openSettings: () => void,
  popouts: { openActive: () => void; closeAll: () => Promise<void> },
): void {
  const { openActive, closeAll } = popouts;
  useEffect(() => {
    const stops = [
      events.listen('settings', openSettings),
      events.listen('open-in-window', openActive),
      // The pop-outs send what they still hold and close; then the library is saved,
      // asking before losing changes that cannot be written.
      events.listen('app:close-requested', () => {
        void closeAll()
          .catch((e) => console.error('Could not save everything before quitting', e))
          .finally(() => void quitAfterSaving());
      }),
      // Changes made in pop-outs.
      mirror.follow(),
    ];
    const onBlur = () => void libraryService.focusChanged().catch((e) => console.error('Save failed', e));
    const onVisibility = () => {
      if (document.visibilityState === 'hidden') onBlur();
    };
    window.addEventListener('blur', onBlur);
    document.addEventListener('visibilitychange', onVisibility);
    return () => {
      stops.forEach((s) => s());
      window.removeEventListener('blur', onBlur);
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }, [mirror, say, openActive, closeAll]);
}
