// The few canvases a PDF viewer draws on. Pages near the view borrow a canvas from a
// small pool, are drawn off to the side at the settled scale and copied in when done;
// a page that leaves the band has its drawing cancelled and its canvas emptied and
// handed back. Closing the viewer cancels everything and empties every canvas, so the
// memory goes back at once rather than whenever the page's garbage is collected.
import { useEffect, useRef, type RefObject } from 'react';
import type { PDFDocumentProxy, RenderTask } from 'pdfjs-dist/legacy/build/pdf.mjs';
import { pageBitmap } from '../model';
import type { Size } from './layout';

interface Slot {
  canvas: HTMLCanvasElement;
  scale: number; // the scale of the picture on the canvas (0: empty)
  taskScale: number; // the scale being drawn (0: none)
  task: RenderTask | null;
  off: HTMLCanvasElement | null; // the bitmap being drawn into
  generation: number; // bumped to drop a drawing that no longer applies
}

function empty(canvas: HTMLCanvasElement) {
  canvas.width = 0;
  canvas.height = 0;
}

/**
 * Keeps the pages `wanted` drawn at `settled` on canvases placed in their sheets
 * (`column`'s children, one per page), and no others.
 */
export function usePageCanvases(
  doc: PDFDocumentProxy,
  sizes: readonly Size[],
  column: RefObject<HTMLElement>,
  wanted: readonly number[],
  shown: readonly Size[],
  settled: number,
  ratio: number,
) {
  const slots = useRef(new Map<number, Slot>());
  const spare = useRef<HTMLCanvasElement[]>([]);

  const stop = (slot: Slot) => {
    slot.generation++;
    slot.task?.cancel();
    slot.task = null;
    slot.taskScale = 0;
    if (slot.off) empty(slot.off);
    slot.off = null;
  };

  useEffect(() => {
    const col = column.current;
    if (!col) return;
    const keep = new Set(wanted);
    for (const [page, slot] of slots.current) {
      if (keep.has(page)) continue;
      stop(slot);
      empty(slot.canvas);
      slot.canvas.removeAttribute('data-drawn');
      slot.canvas.remove();
      slots.current.delete(page);
      spare.current.push(slot.canvas);
    }
    for (const page of wanted) {
      const sheet = col.children[page] as HTMLElement | undefined;
      if (!sheet) continue;
      let slot = slots.current.get(page);
      if (!slot) {
        const canvas = spare.current.pop() ?? document.createElement('canvas');
        canvas.className = 'vdl-pdf-page';
        canvas.setAttribute('role', 'img');
        canvas.setAttribute('aria-label', `Page ${page + 1}`);
        slot = { canvas, scale: 0, taskScale: 0, task: null, off: null, generation: 0 };
        slots.current.set(page, slot);
      }
      const s = shown[page];
      slot.canvas.style.width = `${s.width}px`;
      slot.canvas.style.height = `${s.height}px`;
      if (slot.canvas.parentElement !== sheet) sheet.appendChild(slot.canvas);
      if (slot.scale === settled || slot.taskScale === settled) continue;
      stop(slot);
      draw(doc, page, sizes[page], slot, settled, ratio);
    }
  });

  // Closing the viewer: every drawing cancelled, every canvas emptied.
  useEffect(
    () => () => {
      for (const slot of slots.current.values()) {
        stop(slot);
        empty(slot.canvas);
      }
      for (const canvas of spare.current) empty(canvas);
      slots.current.clear();
      spare.current = [];
    },
    [],
  );
}

function draw(doc: PDFDocumentProxy, index: number, size: Size, slot: Slot, scale: number, ratio: number) {
  const generation = slot.generation;
  const b = pageBitmap(size.width, size.height, scale, ratio);
  slot.taskScale = scale;
  void doc.getPage(index + 1).then(
    (page) => {
      if (slot.generation !== generation) return;
      const off = document.createElement('canvas');
      off.width = b.drawWidth;
      off.height = b.drawHeight;
      const ctx = off.getContext('2d');
      if (!ctx) return;
      slot.off = off;
      const viewport = page.getViewport({ scale: (scale * ratio * b.drawWidth) / b.width });
      const task = page.render({ canvasContext: ctx, viewport });
      slot.task = task;
      task.promise.then(
        () => {
          if (slot.generation !== generation) return;
          slot.task = null;
          slot.taskScale = 0;
          slot.off = null;
          const canvas = slot.canvas;
          canvas.width = off.width;
          canvas.height = off.height;
          canvas.getContext('2d')?.drawImage(off, 0, 0);
          empty(off);
          canvas.setAttribute('data-drawn', 'true');
          slot.scale = scale;
        },
        (e: unknown) => {
          empty(off);
          if (slot.generation === generation) {
            slot.task = null;
            slot.off = null;
          }
          if ((e as { name?: string })?.name !== 'RenderingCancelledException')
            console.error('Could not draw a PDF page', index + 1, e);
        },
      );
    },
    (e: unknown) => {
      if (slot.generation === generation) slot.taskScale = 0;
      console.error('Could not draw a PDF page', index + 1, e);
    },
  );
}
