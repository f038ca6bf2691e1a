// A save that fails is said, and stays said: the main window shows a lasting notice
// while the host cannot write the library (the host keeps trying by itself), and a
// quit with changes that could not be written asks before they are lost.
import { useEffect, useState } from 'react';
import '../../../assets/css/save-problem.css';
import { confirm, errorText } from '../host/conventions';
import { windows } from '../host/ops';
import { libraryService } from '../library/service';

export const saveProblemText = (reason: string) => `Vandrel can't save your changes: ${reason}`;

export function SaveProblem() {
  const [reason, setReason] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  useEffect(() => libraryService.onSaveProblem(setReason), []);
  if (reason === null) return null;

  const tryAgain = async () => {
    setBusy(true);
    try {
      await libraryService.saveNow();
      setReason(null);
    } catch (e) {
      setReason(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="vdl-save-problem" role="alert" data-vdl="save-problem">
      <p className="vdl-save-problem-text">{saveProblemText(reason)}</p>
      <div className="vdl-save-problem-actions">
        <button
          type="button"
          className="vdl-button vdl-primary"
          disabled={busy}
          onClick={() => void tryAgain()}
        >
          Try again
        </button>
        <button
          type="button"
          className="vdl-button"
          onClick={() =>
            void libraryService
              .openDataFolder()
              .catch((e) => console.error('Could not open the data folder', e))
          }
        >
          Open the data folder
        </button>
      </div>
    </div>
  );
}

let asking = false;

/**
 * The main window's answer to a quit request: saves, then closes the main window (the
 * host ends the process). When the library cannot be written, asks first; keeping the
 * window open cancels the quit.
 */
export async function quitAfterSaving(): Promise<void> {
  // A second request while the question is open changes nothing.
  if (asking) return;
  asking = true;
  try {
    try {
      await libraryService.saveNow();
    } catch (e) {
      const quit = await confirm(
        `${saveProblemText(errorText(e))}\n\nIf you quit now, the changes made since the last save are lost.`,
        {
          title: 'Quit without saving?',
          kind: 'warning',
          okLabel: 'Quit anyway',
          cancelLabel: 'Keep the window open',
        },
      );
      if (!quit) return;
    }
    await windows.destroy('main');
  } finally {
    asking = false;
  }
}
