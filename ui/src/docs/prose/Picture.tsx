// One picture of the prose view: placeholder while pictures are off, fallback and
// "Image not found", and the resize, Edit and remove controls.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';

export type ResolvedImage = string | { primary: string; fallback?: string };

export interface PictureProps {
  /** The target as written in the Markdown. */
  target: string;
  /** The alt text's text part (width already split off). */
  text: string;
  /** The stored width in pixels, if any. */
  width?: number;
  resolved: ResolvedImage | undefined;
  shown: boolean;
  isDrawing: boolean;
  onResize?: (target: string, width: number | null) => void;
  onDiagramEdit?: (target: string) => void;
  onRemove?: (target: string) => void;
}

/** The live width while dragging the resize handle. */
export function dragWidth(startWidth: number, dx: number): number {
  return Math.max(40, Math.round(startWidth + dx));
}

export function PictureIcon({ slashed = false, size = 13 }: { slashed?: boolean; size?: number }) {
  return (
    <svg
      className="vdl-icon"
      width={size}
      height={size}
      viewBox="0 0 16 16"
      aria-hidden="true"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.4"
    >
      <rect x="1.5" y="2.5" width="13" height="11" rx="1.5" />
      <circle cx="5.5" cy="6" r="1.3" />
      <path d="M2 12l4-4 3 3 2-2 3 3" />
      {slashed && <path d="M1.5 14.5l13-13" />}
    </svg>
  );
}

export function Picture(props: PictureProps) {
  const { target, text, width, resolved, shown, isDrawing, onResize, onDiagramEdit, onRemove } = props;
  const primary = resolved === undefined ? '' : typeof resolved === 'string' ? resolved : resolved.primary;
  const fallback = typeof resolved === 'object' ? resolved.fallback : undefined;
  const [revealed, setRevealed] = useState(false);
  // Load state belongs to the address: a new address is tried afresh.
  const [load, setLoad] = useState({ address: primary, useFallback: false, notFound: false });
  const current = load.address === primary ? load : { address: primary, useFallback: false, notFound: false };
  const [live, setLive] = useState<number | null>(null);
  const box = useRef<HTMLSpanElement>(null);
  const img = useRef<HTMLImageElement>(null);
  const drag = useRef<{ x: number; w: number } | null>(null);

  useEffect(() => {
    if (shown) setRevealed(false);
  }, [shown]);

  // A revealed picture hides again at the next click outside it, or Escape.
  useEffect(() => {
    if (!revealed || shown) return;
    const outside = (e: Event) => {
      if (box.current && e.target instanceof Node && box.current.contains(e.target)) return;
      setRevealed(false);
    };
    const key = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setRevealed(false);
    };
    document.addEventListener('pointerdown', outside, true);
    document.addEventListener('keydown', key, true);
    return () => {
      document.removeEventListener('pointerdown', outside, true);
      document.removeEventListener('keydown', key, true);
    };
  }, [revealed, shown]);

  if (!shown && !revealed) {
    const label = text.trim() || 'picture';
    return (
      <button
        type="button"
        className="prose-placeholder"
        title="Show this picture"
        onClick={(e) => {
          e.preventDefault();
          e.stopPropagation();
          setRevealed(true);
        }}
      >
        <PictureIcon />
        <span>{label}</span>
      </button>
    );
  }

  const src = current.useFallback && fallback ? fallback : primary;
  if (current.notFound || !src) {
    return <span className="prose-missing">Image not found: {target}</span>;
  }
  const onError = () => {
    if (fallback && !current.useFallback) setLoad({ ...current, useFallback: true });
    else setLoad({ ...current, notFound: true });
  };
  const shownWidth = live ?? width;
  const controls = target !== '';

  const startDrag = (e: ReactPointerEvent<HTMLSpanElement>) => {
    if (!onResize || !img.current) return;
    e.preventDefault();
    e.stopPropagation();
    e.currentTarget.setPointerCapture(e.pointerId);
    drag.current = { x: e.clientX, w: img.current.getBoundingClientRect().width };
  };
  const moveDrag = (e: ReactPointerEvent<HTMLSpanElement>) => {
    if (!drag.current) return;
    setLive(dragWidth(drag.current.w, e.clientX - drag.current.x));
  };
  const endDrag = (e: ReactPointerEvent<HTMLSpanElement>) => {
    const d = drag.current;
    if (!d) return;
    drag.current = null;
    setLive(null);
    onResize?.(target, dragWidth(d.w, e.clientX - d.x));
  };

  return (
    <span className="prose-picture" ref={box} data-target={target}>
      <img ref={img} src={src} alt={text} width={shownWidth} onError={onError} draggable={false} />
      {controls && ((onDiagramEdit && isDrawing) || onRemove) && (
        <span className="prose-picture-tools">
          {onDiagramEdit && isDrawing && (
            <button
              type="button"
              className="prose-picture-edit"
              title="Edit this diagram"
              onClick={(e) => {
                e.preventDefault();
                e.stopPropagation();
                onDiagramEdit(target);
              }}
            >
              Edit
            </button>
          )}
          {onRemove && (
            <button
              type="button"
              className="prose-picture-remove"
              title="Take this off the page"
              aria-label="Take this off the page"
              onClick={(e) => {
                e.preventDefault();
                e.stopPropagation();
                onRemove(target);
              }}
            >
              <svg
                width="10"
                height="10"
                viewBox="0 0 10 10"
                aria-hidden="true"
                stroke="currentColor"
                strokeWidth="1.5"
              >
                <path d="M1 1l8 8M9 1l-8 8" />
              </svg>
            </button>
          )}
        </span>
      )}
      {controls && onResize && (
        <span
          className="prose-resize"
          title="Drag to resize · double-click for its own size"
          onPointerDown={startDrag}
          onPointerMove={moveDrag}
          onPointerUp={endDrag}
          onPointerCancel={() => {
            drag.current = null;
            setLive(null);
          }}
          onClick={(e) => e.stopPropagation()}
          onDoubleClick={(e) => {
            e.preventDefault();
            e.stopPropagation();
            onResize(target, null);
          }}
        />
      )}
    </span>
  );
}
