// The zoom rules shared by the picture and PDF viewers: fitted or chosen, clamped,
// keeping the point under the pointer, Ctrl+wheel and pinch.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { clampZoom, scrollToKeep } from './model';

interface Anchor {
  x: number; // the content point under the pointer, unscaled
  y: number;
  px: number; // the pointer's position within the area
  py: number;
}

export function useZoom(area: RefObject<HTMLElement>, content: RefObject<HTMLElement>, fit: number) {
  const [chosen, setChosen] = useState<number | null>(null);
  const scale = chosen ?? fit;
  const scaleRef = useRef(scale);
  scaleRef.current = scale;
  const fitRef = useRef(fit);
  fitRef.current = fit;
  const anchor = useRef<Anchor | null>(null);
  const pinching = useRef<number | null>(null);

  /** Zooms to `requested` keeping the point under (clientX, clientY). */
  const zoomTo = useCallback(
    (requested: number, clientX: number, clientY: number) => {
      const old = scaleRef.current;
      const next = clampZoom(requested, fitRef.current);
      if (next === old) return;
      const a = area.current;
      const c = content.current;
      if (a && c) {
        const ar = a.getBoundingClientRect();
        const cr = c.getBoundingClientRect();
        anchor.current = {
          x: (clientX - cr.left) / old,
          y: (clientY - cr.top) / old,
          px: clientX - ar.left,
          py: clientY - ar.top,
        };
      }
      setChosen(Math.abs(next - fitRef.current) < 0.001 ? null : next);
    },
    [area, content],
  );

  const fitAgain = useCallback(() => setChosen(null), []);

  // After the new size is laid out, scroll so the anchored point is under the pointer.
  useLayoutEffect(() => {
    const a = area.current;
    const c = content.current;
    const at = anchor.current;
    anchor.current = null;
    if (!a || !c || !at) return;
    a.scrollLeft = scrollToKeep(at.px, at.x * scale, c.offsetLeft, 1, 1);
    a.scrollTop = scrollToKeep(at.py, at.y * scale, c.offsetTop, 1, 1);
  }, [scale, area, content]);

  // Ctrl+wheel (and trackpad pinches reported that way); the page itself never zooms.
  useEffect(() => {
    const a = area.current;
    if (!a) return;
    const onWheel = (e: WheelEvent) => {
      if (!e.ctrlKey) return;
      e.preventDefault();
      if (pinching.current !== null) return;
      zoomTo(scaleRef.current * Math.exp(-0.01 * e.deltaY), e.clientX, e.clientY);
    };
    type Gesture = Event & { scale: number; clientX: number; clientY: number };
    const onStart = (e: Event) => {
      e.preventDefault();
      pinching.current = scaleRef.current;
    };
    const onChange = (e: Event) => {
      e.preventDefault();
      const g = e as Gesture;
      if (pinching.current !== null) zoomTo(pinching.current * g.scale, g.clientX, g.clientY);
    };
    const onEnd = (e: Event) => {
      e.preventDefault();
      pinching.current = null;
    };
    a.addEventListener('wheel', onWheel, { passive: false });
    a.addEventListener('gesturestart', onStart);
    a.addEventListener('gesturechange', onChange);
    a.addEventListener('gestureend', onEnd);
    return () => {
      a.removeEventListener('wheel', onWheel);
      a.removeEventListener('gesturestart', onStart);
      a.removeEventListener('gesturechange', onChange);
      a.removeEventListener('gestureend', onEnd);
    };
  }, [area, zoomTo]);

  return { scale, fitted: chosen === null, zoomTo, fitAgain };
}

/** The element's content-box size, measured again when the window is resized. */
export function useAreaSize(area: RefObject<HTMLElement>) {
  const [size, setSize] = useState({ width: 0, height: 0 });
  useLayoutEffect(() => {
    const measure = () => {
      const a = area.current;
      if (a)
        setSize((s) =>
          s.width === a.clientWidth && s.height === a.clientHeight
            ? s
            : { width: a.clientWidth, height: a.clientHeight },
        );
    };
    measure();
    window.addEventListener('resize', measure);
    return () => window.removeEventListener('resize', measure);
  }, [area]);
  return size;
}
