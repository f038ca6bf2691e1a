// Panels anchored to a button or to the pointer: closed by Escape, by a click outside
// them, or by their owner when an entry is chosen. Use `<Popover style={placeBelow(button,
// width, margin)}>` (or `placeAtPointer(x, y)` for a context menu) for a panel of fixed
// width, and `<AnchoredPopover>` for one that measures itself and flips above its button
// when there is no room below.
import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode } from 'react';
import { createPortal } from 'react-dom';

export interface PopoverProps {
  style: CSSProperties;
  onClose: () => void;
  className?: string;
  label?: string;
  /** An element whose clicks do not count as outside (the button that opened it). */
  anchor?: HTMLElement | null;
  /** Receives the panel element (an anchored popover measures it). */
  panelRef?: { current: HTMLDivElement | null };
  children: ReactNode;
}

export function Popover({ style, onClose, className, label, anchor, panelRef, children }: PopoverProps) {
  const ref = useRef<HTMLDivElement | null>(null);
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
      ref={(el) => {
        ref.current = el;
        if (panelRef) panelRef.current = el;
      }}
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

export interface AnchoredPlacement {
  top: number;
  left: number;
  maxHeight: number;
}

/**
 * Where an anchored popover goes: below its anchor when its content fits there or there
 * is at least as much room below as above, else above; 8 px from the window's edges and
 * 4 px from the anchor; its left edge on the anchor's (or its right edge, when asked);
 * its height limited to the room there, but never below 80 px.
 */
export function anchoredPlacement(
  anchor: { top: number; bottom: number; left: number; right: number },
  content: { width: number; height: number },
  viewport: { width: number; height: number },
  options: { maxHeight?: number; alignRight?: boolean } = {},
): AnchoredPlacement {
  const edge = 8;
  const gap = 4;
  const below = viewport.height - edge - (anchor.bottom + gap);
  const above = anchor.top - gap - edge;
  const own = Math.min(content.height, options.maxHeight ?? Infinity);
  const down = own <= below || below >= above;
  const room = Math.max(80, down ? below : above);
  const maxHeight = Math.max(80, Math.min(options.maxHeight ?? Infinity, room));
  const height = Math.min(own, maxHeight);
  const top = down ? anchor.bottom + gap : anchor.top - gap - height;
  const wanted = options.alignRight ? anchor.right - content.width : anchor.left;
  const left = Math.max(edge, Math.min(wanted, viewport.width - edge - content.width));
  return { top: Math.max(edge, top), left, maxHeight };
}

export interface AnchoredPopoverProps {
  anchor: HTMLElement;
  onClose: () => void;
  className?: string;
  label?: string;
  width?: number;
  maxHeight?: number;
  alignRight?: boolean;
  /** Close when something outside the popover scrolls. */
  closeOnScroll?: boolean;
  children: ReactNode;
}

/** A popover placed against its anchor, measured before it shows and placed again on resize. */
export function AnchoredPopover(props: AnchoredPopoverProps) {
  const { anchor, onClose, width, maxHeight, alignRight, closeOnScroll } = props;
  const [style, setStyle] = useState<CSSProperties>({
    position: 'fixed',
    top: 0,
    left: 0,
    width,
    visibility: 'hidden',
  });
  const measured = useRef<HTMLDivElement | null>(null);
  const close = useRef(onClose);
  close.current = onClose;
  useLayoutEffect(() => {
    const place = () => {
      const el = measured.current;
      const content = el
        ? { width: el.offsetWidth, height: el.scrollHeight }
        : { width: width ?? 0, height: 0 };
      const p = anchoredPlacement(
        anchor.getBoundingClientRect(),
        content,
        { width: window.innerWidth, height: window.innerHeight },
        { maxHeight, alignRight },
      );
      setStyle({
        position: 'fixed',
        top: p.top,
        left: p.left,
        width,
        maxHeight: p.maxHeight,
        overflowY: 'auto',
      });
    };
    place();
    window.addEventListener('resize', place);
    return () => window.removeEventListener('resize', place);
  }, [anchor, width, maxHeight, alignRight]);
  useEffect(() => {
    if (!closeOnScroll) return;
    const onScroll = (e: Event) => {
      if (measured.current && e.target instanceof Node && measured.current.contains(e.target)) return;
      close.current();
    };
    window.addEventListener('scroll', onScroll, true);
    return () => window.removeEventListener('scroll', onScroll, true);
  }, [closeOnScroll]);
  return (
    <Popover
      style={style}
      onClose={onClose}
      className={props.className}
      label={props.label}
      anchor={anchor}
      panelRef={measured}
    >
      {props.children}
    </Popover>
  );
}
