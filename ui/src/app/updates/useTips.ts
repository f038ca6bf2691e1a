// The tips of the main window: shuffled once when it starts (by the engine), the first
// one chosen 4 s after it starts with tips on, "Next tip", "Got it", and "Show a tip"
// from Settings (the "vdl:show-tip" event, marked handled here).
import { useCallback, useEffect, useRef, useState } from 'react';
import { updateRules, type TipEntry } from '../../host/updates';
import { dismissedTipsCell } from '../Settings';
import { usePref } from '../../library/prefs';

export function useTips(enabled: boolean, view: string) {
  const dismissed = usePref(dismissedTipsCell);
  const [tips, setTips] = useState<TipEntry[]>([]);
  const [current, setCurrent] = useState<string | null>(null);
  const [closed, setClosed] = useState(false);
  const [next, setNext] = useState<string | null>(null);
  const order = tips.map((t) => t.id);
  const state = useRef({ order, view, dismissed, current });
  state.current = { order, view, dismissed, current };

  useEffect(() => {
    void updateRules.tips(navigator.userAgent).then(setTips, () => {});
  }, []);

  const choose = useCallback(async (after: string | null) => {
    const s = state.current;
    const id = await updateRules.nextTip(s.order, s.view, after, s.dismissed);
    setCurrent(id);
    setClosed(false);
  }, []);

  // The first tip, 4 s after the window starts with tips on (or tips are switched on).
  useEffect(() => {
    if (!enabled || tips.length === 0) return;
    const t = setTimeout(() => void choose(null), 4000);
    return () => clearTimeout(t);
  }, [enabled, tips.length, choose]);

  useEffect(() => {
    const onAsk = (e: Event) => {
      e.preventDefault();
      void choose(state.current.current);
    };
    window.addEventListener('vdl:show-tip', onAsk);
    return () => window.removeEventListener('vdl:show-tip', onAsk);
  }, [choose]);

  const tip = tips.find((t) => t.id === current) ?? null;
  const suits = tip !== null && (tip.views.length === 0 || tip.views.includes(view));
  const shown = enabled && !closed && tip !== null && suits && !dismissed.includes(tip.id) ? tip : null;

  useEffect(() => {
    if (!shown) return setNext(null);
    let live = true;
    void updateRules.nextTip(order, view, shown.id, dismissed).then(
      (n) => live && setNext(n),
      () => {},
    );
    return () => {
      live = false;
    };
    // order changes identity each render; its content changes only with tips
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [shown?.id, view, dismissed, tips]);

  return {
    tip: shown,
    hasNext: next !== null,
    showNext: () => next && setCurrent(next),
    gotIt: () => {
      if (!shown) return;
      dismissedTipsCell.set([...dismissed, shown.id]);
      setClosed(true);
    },
    close: () => setClosed(true),
  };
}
