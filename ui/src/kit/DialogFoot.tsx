// The foot of a dialog that does one thing: Cancel, then the button that does it. Both
// wait while the work runs (`busy`): Cancel cannot be pressed, and the action's own
// `disabled` says when it cannot start.
import type { ReactNode, RefObject } from 'react';

export interface DialogFootProps {
  busy: boolean;
  onCancel: () => void;
  /** The action's text (its busy wording while it runs, chosen by the caller). */
  action: ReactNode;
  actionDisabled: boolean;
  onAction: () => void;
  /** For a dialog that puts the focus on its action. */
  actionRef?: RefObject<HTMLButtonElement>;
}

export function DialogFoot({ busy, onCancel, action, actionDisabled, onAction, actionRef }: DialogFootProps) {
  return (
    <div className="vdl-dialog-foot">
      <button type="button" className="vdl-button" disabled={busy} onClick={onCancel}>
        Cancel
      </button>
      <button
        ref={actionRef}
        type="button"
        className="vdl-button vdl-primary"
        disabled={actionDisabled}
        onClick={onAction}
      >
        {action}
      </button>
    </div>
  );
}
