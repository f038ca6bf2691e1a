// The main window's registry of pop-out windows: which window shows which item (and
// which drawing over its page), opening and focusing them, bringing an item back, closing
// another project's windows when the project changes, and flushing and closing every one
// before a quit. The library itself is the host's: pop-outs send their changes there, so
// nothing here carries library content; these events carry only what windows know.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { windowLabel } from '../../host/bridge';
import { dialog } from '../../host/dialog';
import { events, windows } from '../../host/ops';
import type { ItemRef } from '../../library/types';
import {
  popoutAddress,
  popoutLabel,
  popoutMinSize,
  popoutSize,
  popoutTitle,
  type PopoutKind,
} from './address';
import { popoutEvents as ev, type NavigateRequest } from './events';
import { logError } from '../../kit/logError';

export interface PopoutEntry {
  label: string;
  projectId: string;
  kind: PopoutKind;
  id: string;
  /** A drawing shown over the pop-out's page. */
  overlay?: string;
}

/** How long a quit waits for one silent pop-out to confirm that everything is sent. */
export const flushWait = 1000;

const key = (kind: string, id: string) => `${kind}:${id}`;

export interface PopoutRules {
  projectId: string | undefined;
  /** The item's name, for the new window's title. */
  nameOf: (item: ItemRef) => string;
  /** Whether the item exists in the current project (a drawing always does). */
  exists: (item: ItemRef) => boolean;
  /** The drawing open in the main window, if any. */
  drawingHere: string | null;
  /** Focuses the main window's drawing (a pop-out asked for the drawing open here). */
  onShowHere: () => void;
  /** The item has come back: select it, or open the drawing here. */
  onCameBack: (entry: PopoutEntry) => void;
}

export function usePopouts(rules: PopoutRules) {
  const [entries, setEntries] = useState<ReadonlyMap<string, PopoutEntry>>(new Map());
  const ref = useRef(entries);
  const rulesRef = useRef(rules);
  rulesRef.current = rules;
  const creating = useRef(new Set<string>());
  const comingBack = useRef(new Set<string>());
  const flushed = useRef(new Map<string, () => void>());
  const closed = useRef(new Map<string, (() => void)[]>());

  const update = useCallback((change: (m: Map<string, PopoutEntry>) => void) => {
    const next = new Map(ref.current);
    change(next);
    ref.current = next;
    setEntries(next);
  }, []);

  const forget = useCallback(
    (label: string) => {
      if (ref.current.has(label)) update((m) => m.delete(label));
      flushed.current.get(label)?.();
      flushed.current.delete(label);
      for (const done of closed.current.get(label) ?? []) done();
      closed.current.delete(label);
    },
    [update],
  );

  const labelFor = useCallback((item: ItemRef): string | undefined => {
    for (const e of ref.current.values())
      if ((e.kind === item.kind && e.id === item.id) || (item.kind === 'diagram' && e.overlay === item.id))
        return e.label;
    return undefined;
  }, []);

  const focus = useCallback(
    async (label: string) => {
      if (creating.current.has(label)) return;
      if (!(await windows.exists(label))) return forget(label);
      await windows.unminimize(label);
      await windows.focus(label);
    },
    [forget],
  );

  const open = useCallback(
    async (item: ItemRef) => {
      const projectId = rulesRef.current.projectId;
      if (!projectId) return;
      const shown = labelFor(item);
      if (shown) return focus(shown);
      const existing = new Set(await windows.labels().catch(() => [] as string[]));
      const label = popoutLabel(item, (l) => ref.current.has(l) || existing.has(l));
      update((m) => m.set(label, { label, projectId, kind: item.kind, id: item.id }));
      creating.current.add(label);
      try {
        await windows.create({
          label,
          url: popoutAddress({ kind: item.kind, projectId, id: item.id }),
          title: popoutTitle(item.kind, rulesRef.current.nameOf(item), true),
          ...popoutSize(item.kind),
          minWidth: popoutMinSize.width,
          minHeight: popoutMinSize.height,
          fileDrop: false,
          focus: true,
        });
      } catch (e) {
        forget(label);
        await dialog
          .message(e instanceof Error ? e.message : String(e), {
            title: "Couldn't open a new window",
            kind: 'error',
          })
          .catch(logError('Could not show the error'));
      } finally {
        creating.current.delete(label);
      }
    },
    [focus, forget, labelFor, update],
  );

  /** Asks each window to close itself (each may ask about unsaved work) and waits until each has. */
  const closeByRequest = useCallback(
    async (labels: string[]) => {
      await Promise.all(
        labels.map(
          (label) =>
            new Promise<void>((resolve) => {
              if (!ref.current.has(label)) return resolve();
              closed.current.set(label, [...(closed.current.get(label) ?? []), resolve]);
              events.emitTo(label, ev.close, {}).catch(() => forget(label));
            }),
        ),
      );
    },
    [forget],
  );

  const bringBack = useCallback((label: string) => closeByRequest([label]), [closeByRequest]);

  /** Before a quit: every pop-out sends what it still holds (or 1 s passes), then all close. */
  const closeAll = useCallback(async () => {
    const labels = [...ref.current.keys()];
    await Promise.all(
      labels.map(
        (label) =>
          new Promise<void>((resolve) => {
            const timer = setTimeout(resolve, flushWait);
            flushed.current.set(label, () => (clearTimeout(timer), resolve()));
            events.emitTo(label, ev.flush, {}).catch(() => (clearTimeout(timer), resolve()));
          }),
      ),
    );
    for (const label of labels) {
      await windows.destroy(label).catch(logError(`Could not close the window ${label}`));
      forget(label);
    }
  }, [forget]);

  // Windows left from an earlier main window are closed at start. The main window is
  // replaced only by a reload of its page (closing it ends the program), so only then.
  useEffect(() => {
    const nav = performance.getEntriesByType?.('navigation')[0] as PerformanceNavigationTiming | undefined;
    if (nav?.type !== 'reload') return;
    void windows
      .labels()
      .then((labels) =>
        Promise.all(
          labels
            .filter((l) => l.startsWith('popout-') && !ref.current.has(l) && !creating.current.has(l))
            .map((l) => windows.destroy(l)),
        ),
      )
      .catch(logError('Could not close the windows left from before'));
  }, []);

  // A change of project closes the other projects' windows.
  useEffect(() => {
    const others = [...ref.current.values()]
      .filter((e) => e.projectId !== rules.projectId)
      .map((e) => e.label);
    if (others.length > 0)
      void closeByRequest(others).catch(logError("Could not close the other project's windows"));
  }, [rules.projectId, closeByRequest]);

  useEffect(() => {
    const known = (label: unknown): PopoutEntry | undefined =>
      typeof label === 'string' ? ref.current.get(label) : undefined;
    const stops = [
      events.listen<{ label?: string }>(ev.ready, (p) => {
        const entry = known(p?.label);
        if (!entry) {
          if (typeof p?.label === 'string' && p.label.startsWith('popout-'))
            void windows.destroy(p.label).catch(() => {});
          return;
        }
        if (entry.overlay) update((m) => m.set(entry.label, { ...entry, overlay: undefined }));
        void events.emitTo(entry.label, ev.item, {
          kind: entry.kind,
          id: entry.id,
          back: false,
          mine: false,
        });
      }),
      events.listen<NavigateRequest & { label?: string }>(ev.navigate, (p) => {
        const entry = known(p?.label);
        if (!entry || !p) return;
        const target: ItemRef = { kind: p.kind, id: p.id };
        if (target.kind !== 'diagram' && !rulesRef.current.exists(target)) return;
        if ((entry.kind === p.kind && entry.id === p.id) || (p.kind === 'diagram' && entry.overlay === p.id))
          return;
        if (p.kind === 'diagram' && rulesRef.current.drawingHere === p.id) {
          rulesRef.current.onShowHere();
          return void windows.focus(windowLabel).catch(() => {});
        }
        const elsewhere = labelFor(target);
        if (elsewhere) return void focus(elsewhere);
        if (p.kind === 'diagram' && entry.kind !== 'diagram')
          return void events.emitTo(entry.label, ev.showDiagram, { id: p.id });
        update((m) => m.set(entry.label, { ...entry, kind: p.kind, id: p.id, overlay: undefined }));
        void events.emitTo(entry.label, ev.item, {
          kind: p.kind,
          id: p.id,
          back: p.back === true,
          mine: true,
        });
      }),
      events.listen<{ label?: string; id?: string | null }>(ev.overlay, (p) => {
        const entry = known(p?.label);
        if (entry) update((m) => m.set(entry.label, { ...entry, overlay: p?.id ?? undefined }));
      }),
      events.listen<{ label?: string }>(ev.flushed, (p) => {
        if (typeof p?.label !== 'string') return;
        flushed.current.get(p.label)?.();
        flushed.current.delete(p.label);
      }),
      events.listen<{ label?: string }>(ev.popIn, (p) => {
        const entry = known(p?.label);
        if (!entry || comingBack.current.has(entry.label)) return;
        if (entry.kind === 'diagram' && rulesRef.current.drawingHere) {
          void events.emitTo(entry.label, ev.popInRefused, {});
          void windows.focus(windowLabel).catch(() => {});
          void dialog
            .message("Close the drawing that's open here, then bring the other one back.", {
              title: 'Finish this drawing first',
              kind: 'info',
            })
            .catch(logError('Could not say why the drawing stays out'));
          return;
        }
        comingBack.current.add(entry.label);
        void windows
          .destroy(entry.label)
          .catch(logError(`Could not close the window ${entry.label}`))
          .finally(() => {
            forget(entry.label);
            comingBack.current.delete(entry.label);
            const r = rulesRef.current;
            if (r.projectId === entry.projectId && r.exists(entry)) r.onCameBack(entry);
          });
      }),
      events.listen<string>('popout:closed', (label) => {
        if (typeof label === 'string') forget(label);
      }),
    ];
    return () => stops.forEach((s) => s());
  }, [focus, forget, labelFor, update]);

  /** "{kind}:{id}" of every item a pop-out shows, drawings over pages included. */
  const shown = useMemo(() => {
    const s = new Set<string>();
    for (const e of entries.values()) {
      s.add(key(e.kind, e.id));
      if (e.overlay) s.add(key('diagram', e.overlay));
    }
    return s as ReadonlySet<string>;
  }, [entries]);

  return { entries, shown, labelFor, open, focus, bringBack, closeAll };
}

export type Popouts = ReturnType<typeof usePopouts>;
