// The line that shows how far a long import has come: a small status panel at the foot
// of the window, shown only once the host reports bytes written, and gone when the
// import ends.
import { importsHost } from '../../host/imports';
import './import.css';

export function showImportProgress(): { close: () => void } {
  let panel: HTMLDivElement | null = null;
  const stop = importsHost.onProgress(({ done, total }) => {
    if (total <= 0) return;
    if (!panel) {
      panel = document.createElement('div');
      panel.className = 'vdl-import-progress';
      panel.setAttribute('role', 'status');
      document.body.appendChild(panel);
    }
    panel.textContent = `Importing… ${Math.min(100, Math.floor((100 * done) / total))}%`;
  });
  return {
    close: () => {
      stop();
      panel?.remove();
      panel = null;
    },
  };
}
