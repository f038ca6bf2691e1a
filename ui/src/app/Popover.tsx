// Panels anchored to a button or to the pointer: closed by Escape, by a click outside
// them, or by their owner when an entry is chosen.
import { useEffect, useRef, type CSSProperties, type ReactNode } from 'react';
import { createPortal } from 'react-dom';

export interface PopoverProps {
  style: CSSProperties;
  onClose: () => void;
  className?: string;
  label?: string;
  /** An element whose clicks do not count as outside (the button that opened it). */
  anchor?: HTMLElement | null;
  children: ReactNode;
}

export function Popover({ style, onClose, className, label, anchor, children }: PopoverProps) {
  const ref = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    const onDown = (e: MouseEvent) => {
      const t = e.target as Node;
      if (ref.current?.contains(t) || anchor?.contains(t)) return;
      close.current();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        e.stopPropagation();
        close.current();
      }
    };
    window.addEventListener('mousedown', onDown, true);
    window.addEventListener('contextmenu', onDown, true);
    window.addEventListener('keydown', onKey, true);
    return () => {
      window.removeEventListener('mousedown', onDown, true);
      window.removeEventListener('contextmenu', onDown, true);
      window.removeEventListener('keydown', onKey, true);
    };
  }, [anchor]);
  return createPortal(
    <div
      ref={ref}
      className={`vdl-popover${className ? ` ${className}` : ''}`}
      style={style}
      role="menu"
      aria-label={label}
    >
      {children}
    </div>,
    document.body,
  );
}

/** Below a button, 6 px down, left-aligned but kept `margin` px from the window's right edge. */
export function placeBelow(button: HTMLElement, width: number, margin: number): CSSProperties {
  const r = button.getBoundingClientRect();
  return {
    position: 'fixed',
    top: r.bottom + 6,
    left: Math.max(4, Math.min(r.left, window.innerWidth - margin - width)),
    width,
  };
}

export function placeAtPointer(x: number, y: number, width = 190): CSSProperties {
  return {
    position: 'fixed',
    top: Math.min(y, window.innerHeight - 60),
    left: Math.max(4, Math.min(x, window.innerWidth - width - 4)),
    width,
  };
}
