// The column of PDF pages: a sheet per page sized from the page sizes (a placeholder
// until drawn), built once per scale, and canvases only for the pages near the view,
// drawn at the scale that settled 150 ms after the last zoom.
import { memo, useEffect, useMemo, useRef, useState } from 'react';
import type { PDFDocumentProxy } from 'pdfjs-dist/legacy/build/pdf.mjs';
import { centring, pageBitmap, pdfFit } from '../model';
import { useAreaSize, useZoom } from '../useZoom';
import { columnPad, pageGap, pagesNear, pagesToDraw, pageTops, type Size } from './layout';
import { usePageCanvases } from './usePageCanvases';

export function PdfPages({ doc, sizes }: { doc: PDFDocumentProxy; sizes: Size[] }) {
  const area = useRef<HTMLDivElement>(null);
  const column = useRef<HTMLDivElement>(null);
  const size = useAreaSize(area);
  const widest = useMemo(() => sizes.reduce((w, s) => Math.max(w, s.width), 0), [sizes]);
  const fit = pdfFit(size.width, widest);
  const { scale, fitted } = useZoom(area, column, fit);
  const ratio = window.devicePixelRatio || 1;

  // The scale that has stood still for 150 ms is the one pages are drawn at.
  const [settled, setSettled] = useState(scale);
  useEffect(() => {
    const t = window.setTimeout(() => setSettled(scale), 150);
    return () => window.clearTimeout(t);
  }, [scale]);

  const shown = useMemo(
    () =>
      sizes.map((s) => {
        const b = pageBitmap(s.width, s.height, scale, ratio);
        return { width: b.width / ratio, height: b.height / ratio };
      }),
    [sizes, scale, ratio],
  );
  const widestShown = useMemo(() => shown.reduce((w, s) => Math.max(w, s.width), 0), [shown]);
  const tops = useMemo(() => pageTops(shown), [shown]);

  // The visible part, measured; nothing is drawn before the area has a height.
  const [view, setView] = useState({ top: 0, height: 0 });
  useEffect(() => {
    const a = area.current;
    if (!a) return;
    const measure = () =>
      setView((v) =>
        v.top === a.scrollTop && v.height === a.clientHeight
          ? v
          : { top: a.scrollTop, height: a.clientHeight },
      );
    measure();
    a.addEventListener('scroll', measure, { passive: true });
    window.addEventListener('resize', measure);
    return () => {
      a.removeEventListener('scroll', measure);
      window.removeEventListener('resize', measure);
    };
  }, []);

  const near = pagesNear(tops, shown, view.top, view.height);
  const wanted = useMemo(
    () =>
      pagesToDraw(near, tops, shown, view.top + view.height / 2, (i) => {
        const b = pageBitmap(sizes[i].width, sizes[i].height, settled, ratio);
        return b.drawWidth * b.drawHeight;
      }),
    // The plan changes only when the band, the layout or the settled scale does.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [near.first, near.end, tops, shown, view, sizes, settled, ratio],
  );
  usePageCanvases(doc, sizes, column, wanted, shown, settled, ratio);

  const columnLeft = centring(size.width, widestShown + 2 * columnPad, ratio);
  return (
    <div className="vdl-pdf-area" ref={area} data-pages={sizes.length}>
      <div
        ref={column}
        className="vdl-pdf-column"
        data-fitted={fitted ? 'true' : 'false'}
        style={{ marginLeft: columnLeft, width: widestShown, padding: columnPad, boxSizing: 'content-box' }}
      >
        <Sheets shown={shown} widest={widestShown} ratio={ratio} />
      </div>
    </div>
  );
}

/** One placeholder sheet per page; rebuilt only when the layout changes, never on scroll. */
const Sheets = memo(function Sheets({
  shown,
  widest,
  ratio,
}: {
  shown: Size[];
  widest: number;
  ratio: number;
}) {
  return (
    <>
      {shown.map((s, i) => (
        <div
          key={i}
          className="vdl-pdf-sheet"
          data-page={i + 1}
          style={{
            width: s.width,
            height: s.height,
            marginLeft: centring(widest, s.width, ratio),
            marginBottom: i === shown.length - 1 ? 0 : pageGap,
          }}
        />
      ))}
    </>
  );
});
