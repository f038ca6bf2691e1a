// The frame of the application's own dialogs: a backdrop over the window holding the
// panel. Escape or a click on the backdrop closes the topmost dialog unless it is busy;
// a dialog opened from another stacks above it. Wrap a dialog's content in
// `<DialogFrame label=… onClose=…>`; pass `busy` while it works so it cannot be dismissed.
import { useEffect, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';

const stack: symbol[] = [];

export interface DialogFrameProps {
  label: string;
  onClose: () => void;
  busy?: boolean;
  className?: string;
  children: ReactNode;
}

export function DialogFrame({ label, onClose, busy = false, className, children }: DialogFrameProps) {
  const me = useRef(Symbol(label)).current;
  const panel = useRef<HTMLDivElement>(null);
  const state = useRef({ busy, onClose });
  state.current = { busy, onClose };

  useEffect(() => {
    stack.push(me);
    const previous = document.activeElement as HTMLElement | null;
    panel.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape' || stack[stack.length - 1] !== me) return;
      e.preventDefault();
      e.stopPropagation();
      if (!state.current.busy) state.current.onClose();
    };
    window.addEventListener('keydown', onKey, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      const i = stack.indexOf(me);
      if (i >= 0) stack.splice(i, 1);
      previous?.focus?.();
    };
  }, [me]);

  return createPortal(
    <div
      className="vdl-backdrop"
      style={{ zIndex: 1000 + stack.indexOf(me) + 1 }}
      onMouseDown={(e) => {
        if (e.target === e.currentTarget && !busy) onClose();
      }}
    >
      <div
        ref={panel}
        className={`vdl-dialog${className ? ` ${className}` : ''}`}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        tabIndex={-1}
      >
        {children}
      </div>
    </div>,
    document.body,
  );
}
