// The back trail's bar above a page, in the main window and in a pop-out: "Back to …" the
// page a link was followed from, and a button that dismisses the trail. The owner keeps
// the trail; the bar names where Back goes (or "the last page" when that has no name).
import { Icon } from './icons';
import { backShortcut } from './platform';

export interface BackBarProps {
  /** The name of the page Back returns to. */
  name: string | undefined;
  onBack: () => void;
  onDismiss: () => void;
}

export function BackBar({ name, onBack, onDismiss }: BackBarProps) {
  const where = name || 'the last page';
  return (
    <div className="vdl-backbar">
      <button
        type="button"
        className="vdl-back"
        title={`Back to ${where} (${backShortcut()})`}
        onClick={onBack}
      >
        <Icon name="chevron-left" />
        <span className="vdl-back-text">Back to {where}</span>
      </button>
      <button
        type="button"
        className="vdl-icon-button vdl-dismiss"
        title="Dismiss"
        aria-label="Dismiss Back"
        onClick={onDismiss}
      >
        ×
      </button>
    </div>
  );
}
