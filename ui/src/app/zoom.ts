// Each window's zoom: applied at start, stepped by the View menu's event and by
// Ctrl+Shift with "+", stored (per window, not followed between windows).
import { events, webview } from '../host/ops';
import { normaliseZoom, stepZoom, zoomCell } from '../library/prefs';

async function handTo(factor: number) {
  try {
    await webview.zoom(factor);
  } catch (e) {
    console.error('Could not set the zoom level', e);
  }
}

export async function setZoom(factor: number) {
  const z = normaliseZoom(factor);
  if (z === zoomCell.get()) return;
  zoomCell.set(z);
  await handTo(z);
}

/** Whether a key press is the extra zoom-in chord (for keyboards where "+" needs Shift). */
export function isZoomInChord(
  e: Pick<KeyboardEvent, 'key' | 'code' | 'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey'>,
) {
  if (!(e.ctrlKey || e.metaKey) || !e.shiftKey || e.altKey) return false;
  return e.key === '+' || e.key === '=' || e.code === 'Equal' || e.code === 'NumpadAdd';
}

export function installZoom(): () => void {
  void handTo(zoomCell.get());
  const stop = events.listen<string>('zoom', (how) => {
    if (how === 'in' || how === 'out' || how === 'reset') void setZoom(stepZoom(zoomCell.get(), how));
  });
  const onKey = (e: KeyboardEvent) => {
    if (!isZoomInChord(e)) return;
    e.preventDefault();
    void setZoom(stepZoom(zoomCell.get(), 'in'));
  };
  window.addEventListener('keydown', onKey);
  return () => {
    stop();
    window.removeEventListener('keydown', onKey);
  };
}
