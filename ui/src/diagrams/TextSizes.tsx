// More text sizes than the drawing component offers: a toggle showing the current
// size, placed with the component's own font size choices, and a list of sizes that
// resizes the texts concerned and grows the shapes that hold them.
import { CaptureUpdateAction, restoreElements } from '@excalidraw/excalidraw';
import type { ExcalidrawElement, ExcalidrawTextElement } from '@excalidraw/excalidraw/element/types';
import type { AppState, ExcalidrawImperativeAPI } from '@excalidraw/excalidraw/types';
import { useEffect, useState } from 'react';
import { createPortal } from 'react-dom';
import { extraTextSizes, fitTextInContainer } from './rules';

type Mutable<T> = { -readonly [K in keyof T]: T[K] };

/** The live texts that are selected, bound to a selected shape, or being edited. */
function textsConcerned(elements: readonly ExcalidrawElement[], appState: AppState): ExcalidrawTextElement[] {
  const selected = appState.selectedElementIds;
  const editing = appState.editingTextElement?.id;
  return elements.filter(
    (e): e is ExcalidrawTextElement =>
      !e.isDeleted &&
      e.type === 'text' &&
      (selected[e.id] || (e.containerId != null && selected[e.containerId]) || e.id === editing),
  );
}

/** The common size of the texts concerned, null when they differ, or the default for new text. */
export function currentTextSize(elements: readonly ExcalidrawElement[], appState: AppState): number | null {
  const texts = textsConcerned(elements, appState);
  if (texts.length === 0) return appState.currentItemFontSize;
  const first = texts[0].fontSize;
  return texts.every((t) => t.fontSize === first) ? first : null;
}

function bumped<E extends ExcalidrawElement>(e: E, changes: Partial<Mutable<E>>): E {
  return {
    ...e,
    ...changes,
    version: e.version + 1,
    versionNonce: Math.floor(Math.random() * 2 ** 31),
    updated: Date.now(),
  };
}

export function applyTextSize(api: ExcalidrawImperativeAPI, size: number): void {
  const all = api.getSceneElementsIncludingDeleted();
  const appState = api.getAppState();
  const texts = textsConcerned(all, appState);
  if (texts.length > 0) {
    const changed = new Map<string, ExcalidrawElement>();
    for (const t of texts) changed.set(t.id, bumped(t, { fontSize: size }));
    const containerIds = new Set(texts.map((t) => t.containerId).filter((id): id is string => id != null));
    for (const e of all) if (containerIds.has(e.id)) changed.set(e.id, e);
    // The component recomputes the text boxes and repairs the bindings.
    const restored = restoreElements([...changed.values()], null, {
      refreshDimensions: true,
      repairBindings: true,
    });
    const byId = new Map(restored.map((e) => [e.id, e as ExcalidrawElement]));
    for (const t of restored) {
      if (t.type !== 'text' || t.containerId == null) continue;
      const container = byId.get(t.containerId);
      if (!container) continue;
      const fit = fitTextInContainer(t, container);
      if (fit.grown)
        byId.set(
          container.id,
          bumped(container, { width: fit.container.width, height: fit.container.height }),
        );
      byId.set(t.id, { ...t, x: fit.textX, y: fit.textY });
    }
    api.updateScene({
      elements: all.map((e) => byId.get(e.id) ?? e),
      appState: { currentItemFontSize: size },
      captureUpdate: CaptureUpdateAction.IMMEDIATELY,
    });
  } else {
    api.updateScene({
      appState: { currentItemFontSize: size },
      captureUpdate: CaptureUpdateAction.IMMEDIATELY,
    });
  }
}

/** The component's "Font size" group in its properties panel, when shown. */
function fontSizeGroup(): HTMLElement | null {
  for (const legend of document.querySelectorAll('.excalidraw fieldset legend')) {
    if (legend.textContent?.trim() === 'Font size') return legend.parentElement;
  }
  return null;
}

export function TextSizes({ api, size }: { api: ExcalidrawImperativeAPI; size: number | null }) {
  const [group, setGroup] = useState<HTMLElement | null>(null);
  const [open, setOpen] = useState(false);
  useEffect(() => {
    const find = () => setGroup((g) => (g && g.isConnected ? g : fontSizeGroup()));
    find();
    const root = document.querySelector('.excalidraw') ?? document.body;
    const watcher = new MutationObserver(find);
    watcher.observe(root, { childList: true, subtree: true });
    return () => watcher.disconnect();
  }, []);
  if (!group) return null;
  return createPortal(
    <div className="vdl-text-sizes">
      <button
        type="button"
        className="vdl-text-sizes-toggle"
        title="More text sizes"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        {size === null ? 'Mixed' : size} {open ? '▴' : '▾'}
      </button>
      {open && (
        <div className="vdl-text-sizes-list" role="listbox" aria-label="Text sizes">
          {extraTextSizes.map((s) => (
            <button
              key={s}
              type="button"
              role="option"
              aria-selected={s === size}
              onClick={() => {
                applyTextSize(api, s);
                setOpen(false);
              }}
            >
              {s}
            </button>
          ))}
        </div>
      )}
    </div>,
    group,
  );
}
