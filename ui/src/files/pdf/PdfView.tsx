// The PDF viewer: the file read and parsed in a worker of the viewer's own, every page's
// size read with "Reading page {n} of {total}…" shown meanwhile, then the column of
// pages. Closing the viewer destroys the document and ends its worker.
import { useEffect, useRef, useState } from 'react';
import * as pdfjs from 'pdfjs-dist/legacy/build/pdf.mjs';
import type { PDFDocumentProxy } from 'pdfjs-dist/legacy/build/pdf.mjs';
import type { Size } from './layout';
import { PdfPages } from './PdfPages';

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

/** Pages whose sizes are asked for at once; the progress line moves after each batch. */
const sizeBatch = 32;

interface Loaded {
  doc: PDFDocumentProxy;
  sizes: Size[];
}

export function PdfView({ path, url, onFail }: { path: string; url: string; onFail: () => void }) {
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [progress, setProgress] = useState<{ done: number; total: number } | null>(null);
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
      const total = doc.numPages;
      const sizes: Size[] = [];
      for (let from = 1; from <= total; from += sizeBatch) {
        if (!live) return;
        setProgress({ done: from, total });
        const batch: Promise<Size>[] = [];
        for (let n = from; n < from + sizeBatch && n <= total; n++)
          batch.push(
            doc.getPage(n).then((page) => {
              const v = page.getViewport({ scale: 1 });
              return { width: v.width, height: v.height };
            }),
          );
        sizes.push(...(await Promise.all(batch)));
      }
      if (live) setLoaded({ doc, sizes });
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

  if (!loaded)
    return (
      <div className="vdl-pdf-area vdl-pdf-loading" aria-busy="true">
        <p className="vdl-pdf-progress" role="status">
          {progress ? `Reading page ${progress.done} of ${progress.total}…` : 'Reading the file…'}
        </p>
      </div>
    );
  return <PdfPages doc={loaded.doc} sizes={loaded.sizes} />;
}
