// The PDF viewer: page sizes first, one column of sheets, pages drawn only near the view
// at the scale that settled 150 ms after the last zoom, and emptied when far away.
import { useEffect, useMemo, useRef, useState } from 'react';
import * as pdfjs from 'pdfjs-dist/legacy/build/pdf.mjs';
import type { PDFDocumentProxy, PDFPageProxy, RenderTask } from 'pdfjs-dist/legacy/build/pdf.mjs';
import { centring, pageBitmap, pdfFit } from './model';
import { useAreaSize, useZoom } from './useZoom';

const gap = 12;
const pad = 24;

/** Reads the file through the local-file address, or fails with its status. */
function readBytes(url: string, path: string): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    const xhr = new XMLHttpRequest();
    xhr.open('GET', url);
    xhr.responseType = 'arraybuffer';
    xhr.onload = () =>
      xhr.status === 200 || xhr.status === 0 || xhr.status === 206
        ? resolve(new Uint8Array(xhr.response as ArrayBuffer))
        : reject(new Error(`Could not read ${path} (${xhr.status})`));
    xhr.onerror = () => reject(new Error(`Could not read ${path} (${xhr.status})`));
    xhr.send();
  });
}

interface Loaded {
  doc: PDFDocumentProxy;
  pages: PDFPageProxy[];
  sizes: { width: number; height: number }[];
}

interface PageDrawing {
  scale: number; // the settled scale of the picture on the canvas (0: empty)
  task: RenderTask | null;
  taskScale: number;
}

export function PdfView({ path, url, onFail }: { path: string; url: string; onFail: () => void }) {
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const failRef = useRef(onFail);
  failRef.current = onFail;

  // Parsing happens in a worker of this viewer's own; closing the viewer ends it, so a
  // document that keeps the parser busy never outlives the viewer.
  useEffect(() => {
    let live = true;
    const worker = new Worker(new URL('pdfjs-dist/legacy/build/pdf.worker.min.mjs', import.meta.url), {
      type: 'module',
    });
    const pdfWorker = new pdfjs.PDFWorker({ port: worker as unknown as null });
    let task: ReturnType<typeof pdfjs.getDocument> | null = null;
    (async () => {
      const data = await readBytes(url, path);
      if (!live) return;
      task = pdfjs.getDocument({ data, worker: pdfWorker, isEvalSupported: false });
      const doc = await task.promise;
      const pages: PDFPageProxy[] = [];
      const sizes: { width: number; height: number }[] = [];
      for (let i = 1; i <= doc.numPages; i++) {
        const page = await doc.getPage(i);
        if (!live) return;
        const v = page.getViewport({ scale: 1 });
        pages.push(page);
        sizes.push({ width: v.width, height: v.height });
      }
      if (live) setLoaded({ doc, pages, sizes });
    })().catch((e) => {
      if (!live) return;
      console.error('Could not open PDF', path, e);
      failRef.current();
    });
    return () => {
      live = false;
      void task?.destroy();
      pdfWorker.destroy();
      worker.terminate();
    };
  }, [path, url]);

  if (!loaded) return <div className="vdl-pdf-area vdl-pdf-loading" aria-busy="true" />;
  return <PdfPages loaded={loaded} />;
}

function PdfPages({ loaded }: { loaded: Loaded }) {
  const area = useRef<HTMLDivElement>(null);
  const column = useRef<HTMLDivElement>(null);
  const canvases = useRef<(HTMLCanvasElement | null)[]>([]);
  const drawings = useRef<PageDrawing[]>(loaded.pages.map(() => ({ scale: 0, task: null, taskScale: 0 })));
  const size = useAreaSize(area);
  const widest = Math.max(0, ...loaded.sizes.map((s) => s.width));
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
      loaded.sizes.map((s) => {
        const b = pageBitmap(s.width, s.height, scale, ratio);
        return { width: b.width / ratio, height: b.height / ratio };
      }),
    [loaded.sizes, scale, ratio],
  );
  const widestShown = Math.max(0, ...shown.map((s) => s.width));
  const tops = useMemo(() => {
    const out: number[] = [];
    let y = pad;
    for (const s of shown) {
      out.push(y);
      y += s.height + gap;
    }
    return out;
  }, [shown]);

  // Pages within one area height of the visible part.
  const [band, setBand] = useState<{ top: number; bottom: number } | null>(null);
  useEffect(() => {
    const a = area.current;
    if (!a) return;
    const measure = () => {
      const h = a.clientHeight;
      setBand((b) => {
        const next = { top: a.scrollTop - h, bottom: a.scrollTop + 2 * h };
        return b && b.top === next.top && b.bottom === next.bottom ? b : next;
      });
    };
    measure();
    a.addEventListener('scroll', measure, { passive: true });
    window.addEventListener('resize', measure);
    return () => {
      a.removeEventListener('scroll', measure);
      window.removeEventListener('resize', measure);
    };
  }, []);

  const near = (i: number) =>
    !band || band.bottom <= band.top || (tops[i] + shown[i].height >= band.top && tops[i] <= band.bottom);

  useEffect(() => {
    loaded.pages.forEach((page, i) => {
      const d = drawings.current[i];
      const canvas = canvases.current[i];
      if (!canvas) return;
      if (!near(i)) {
        d.task?.cancel();
        d.task = null;
        if (d.scale !== 0) {
          canvas.width = 0;
          canvas.height = 0;
          canvas.removeAttribute('data-drawn');
          d.scale = 0;
        }
        return;
      }
      if (d.scale === settled || (d.task && d.taskScale === settled)) return;
      d.task?.cancel();
      const s = loaded.sizes[i];
      const b = pageBitmap(s.width, s.height, settled, ratio);
      const off = document.createElement('canvas');
      off.width = b.drawWidth;
      off.height = b.drawHeight;
      const ctx = off.getContext('2d');
      if (!ctx) return;
      const viewport = page.getViewport({ scale: (settled * ratio * b.drawWidth) / b.width });
      const task = page.render({ canvasContext: ctx, viewport });
      d.task = task;
      d.taskScale = settled;
      task.promise.then(
        () => {
          if (d.task !== task) return;
          d.task = null;
          canvas.width = off.width;
          canvas.height = off.height;
          canvas.getContext('2d')?.drawImage(off, 0, 0);
          canvas.setAttribute('data-drawn', 'true');
          d.scale = settled;
        },
        (e: unknown) => {
          if (d.task === task) d.task = null;
          if ((e as { name?: string })?.name !== 'RenderingCancelledException')
            console.error('Could not draw a PDF page', i + 1, e);
        },
      );
    });
  });

  // Drawings still running when the viewer closes are cancelled.
  useEffect(
    () => () => {
      for (const d of drawings.current) d.task?.cancel();
    },
    [],
  );

  const columnLeft = centring(size.width, widestShown + 2 * pad, ratio);
  return (
    <div className="vdl-pdf-area" ref={area} data-pages={loaded.pages.length}>
      <div
        ref={column}
        className="vdl-pdf-column"
        data-fitted={fitted ? 'true' : 'false'}
        style={{ marginLeft: columnLeft, width: widestShown, padding: pad, boxSizing: 'content-box' }}
      >
        {shown.map((s, i) => (
          <div
            key={i}
            className="vdl-pdf-sheet"
            style={{
              width: s.width,
              height: s.height,
              marginLeft: centring(widestShown, s.width, ratio),
              marginBottom: i === shown.length - 1 ? 0 : gap,
            }}
          >
            <canvas
              ref={(c) => (canvases.current[i] = c)}
              className="vdl-pdf-page"
              aria-label={`Page ${i + 1}`}
              role="img"
              width={0}
              height={0}
              style={{ width: s.width, height: s.height }}
            />
          </div>
        ))}
      </div>
    </div>
  );
}
