// What the editor changes in the drawing component's own behaviour: text edited sharp
// while zoomed, a double-click that enters a group at the shape under the pointer,
// Tab moving text editing between shapes, and the table tool's drawing. The geometry
// is in ../rules; this file only applies it to the component.
import {
  CaptureUpdateAction,
  convertToExcalidrawElements,
  viewportCoordsToSceneCoords,
} from '@excalidraw/excalidraw';
import type { ExcalidrawImperativeAPI } from '@excalidraw/excalidraw/types';
import { useEffect, type RefObject } from 'react';
import { shapeToEnter, sharpEditBox, tabTarget, tableCells, tableNote } from '../rules';

/** Selects one shape alone, inside its innermost group, without an undo step. */
function selectInsideGroup(
  editor: ExcalidrawImperativeAPI,
  shape: { id: string; groupIds?: readonly string[] },
) {
  editor.updateScene({
    appState: {
      selectedElementIds: { [shape.id]: true },
      selectedGroupIds: {},
      editingGroupId: shape.groupIds?.[0] ?? null,
    },
    captureUpdate: CaptureUpdateAction.NEVER,
  });
}

// ---- Sharp text while zoomed: the edit box at its zoomed size instead of scaled ----

export function useSharpEditBox(rootRef: RefObject<HTMLElement>) {
  useEffect(() => {
    const root = rootRef.current;
    if (!root) return;
    const px = (v: string) => parseFloat(v) || 0;
    const sharpen = (box: HTMLElement) => {
      const s = box.style;
      const next = sharpEditBox({
        left: px(s.left),
        top: px(s.top),
        width: px(s.width),
        height: px(s.height),
        fontSize: px(s.fontSize),
        maxHeight: s.maxHeight ? px(s.maxHeight) : null,
        transform: s.transform,
      });
      if (!next) return;
      Object.assign(s, {
        left: `${next.left}px`,
        top: `${next.top}px`,
        width: `${next.width}px`,
        height: `${next.height}px`,
        fontSize: `${next.fontSize}px`,
        transform: next.transform,
      });
      if (next.maxHeight !== null) s.maxHeight = `${next.maxHeight}px`;
    };
    // The component rewrites the box's style as it goes; each rewrite is sharpened again
    // (the sharpened style has no scale, so this settles at once).
    const observer = new MutationObserver(() => {
      const box = root.querySelector<HTMLElement>('textarea.excalidraw-wysiwyg');
      if (box) sharpen(box);
    });
    observer.observe(root, { subtree: true, childList: true, attributes: true, attributeFilter: ['style'] });
    return () => observer.disconnect();
  }, [rootRef]);
}

// ---- Double-click into groups: the shape under the pointer alone, inside its group ----

export function enterGroupOnDoubleClick(editor: ExcalidrawImperativeAPI | null, e: React.MouseEvent) {
  if (!editor || e.ctrlKey || e.metaKey || e.altKey) return;
  if (!(e.target instanceof HTMLCanvasElement)) return;
  const appState = editor.getAppState();
  if (appState.viewModeEnabled || appState.activeTool.type !== 'selection') return;
  const { x, y } = viewportCoordsToSceneCoords({ clientX: e.clientX, clientY: e.clientY }, appState);
  const shape = shapeToEnter(editor.getSceneElements(), x, y);
  if (!shape) return;
  e.preventDefault();
  e.stopPropagation();
  selectInsideGroup(editor, shape);
}

// ---- Tab between text boxes ----

/** Moves text editing to the next text holder; false when nothing is edited or there is nowhere to go. */
export function moveBetweenTexts(editor: ExcalidrawImperativeAPI | null, backwards: boolean): boolean {
  const editing = editor?.getAppState().editingTextElement;
  if (!editor || !editing) return false;
  const target = tabTarget(editor.getSceneElementsIncludingDeleted(), editing.id, backwards);
  if (!target) return false;
  // Leaving the edit box commits its text; then the target is selected and its
  // text edited as Enter would.
  const box = document.querySelector<HTMLTextAreaElement>('.excalidraw textarea');
  if (box) box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
  else (document.activeElement as HTMLElement | null)?.blur();
  selectInsideGroup(editor, target);
  window.setTimeout(() => {
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
  }, 0);
  return true;
}

// ---- Table tool ----

/** Draws a rows × columns table below the drawing and shows it; false when it is too large to draw. */
export function drawTable(editor: ExcalidrawImperativeAPI, rows: number, columns: number): boolean {
  if (!tableNote(rows, columns).drawable) return false;
  const cells = convertToExcalidrawElements(
    tableCells(rows, columns, editor.getSceneElements()) as Parameters<typeof convertToExcalidrawElements>[0],
  );
  editor.updateScene({
    elements: [...editor.getSceneElementsIncludingDeleted(), ...cells],
    captureUpdate: CaptureUpdateAction.IMMEDIATELY,
  });
  editor.scrollToContent(cells, { fitToContent: true });
  return true;
}
