// The checklist page's edit queue and its undo offer. Every edit is handed to the
// library at once; while earlier ones are still on their way, the next builds on the
// last checklist handed over (not on the library's older value), so quick edits of
// different parts never undo each other. Deleting a step or a section asks first when
// something would be lost, then offers to undo for 12 s after the newest deletion.
import { useCallback, useEffect, useRef, useState } from 'react';
import { dialog } from '../host/dialog';
import {
  deleteSection,
  deleteSectionQuestion,
  deletedSectionWords,
  deletedStepWords,
  deleteStep,
  deleteStepQuestion,
  type Question,
} from './edit';
import { allSteps } from './logic';
import type { Checklist } from './types';

/** Milliseconds the undo offer stays after the last deletion. */
const UNDO_MS = 12000;

export interface EditsSource {
  checklist: Checklist;
  updateChecklist: (checklist: Checklist) => void | Promise<unknown>;
}

/**
 * The change that can be undone: what was done ("Deleted", "Moved"), its words
 * ("“Unlock”"), the checklist before it, and what it was (`key`: repeated moves of one
 * row are one offer, whose undo puts the row back where it started).
 */
export interface UndoOffer {
  verb: string;
  words: string;
  before: Checklist;
  n: number;
  key?: string;
}

async function confirm(q: Question): Promise<boolean> {
  const pressed = await dialog.message(q.message, {
    title: q.title,
    kind: 'warning',
    buttons: { ok: q.ok, cancel: q.cancel },
  });
  return pressed === q.ok;
}

/** `source` is read at each call, so it may be a ref the page refreshes on every render. */
export function useChecklistEdits(source: { readonly current: EditsSource }) {
  const inFlight = useRef(0);
  const lastSent = useRef<Checklist | null>(null);
  // The checklist the page showed when the edits on their way began. An answer can
  // arrive before the page has drawn it; until the page shows a newer checklist, the
  // last one handed over is still the newest.
  const sentOver = useRef<Checklist | null>(null);
  /** The checklist as the next edit will see it. */
  const current = useCallback(() => {
    const shown = source.current.checklist;
    const pending = lastSent.current && (inFlight.current > 0 || shown === sentOver.current);
    return pending && lastSent.current ? lastSent.current : shown;
  }, []); // eslint-disable-line react-hooks/exhaustive-deps
  const edit = useCallback((change: (c: Checklist) => Checklist) => {
    const base = current();
    const next = change(base);
    if (next === base) return;
    if (base === source.current.checklist) sentOver.current = base;
    lastSent.current = next;
    inFlight.current++;
    Promise.resolve(source.current.updateChecklist(next))
      .catch((e) => console.error('Could not change the checklist', e))
      .finally(() => inFlight.current--);
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  // The undo offer goes 12 s after the last deletion; a newer one restarts the time.
  const [offer, setOffer] = useState<UndoOffer | null>(null);
  useEffect(() => {
    if (!offer) return;
    const t = setTimeout(() => setOffer(null), UNDO_MS);
    return () => clearTimeout(t);
  }, [offer]);
  const offerUndo = (words: string, before: Checklist, key?: string, verb = 'Deleted') =>
    setOffer((o) => ({
      verb,
      words,
      before: key !== undefined && o?.key === key ? o.before : before,
      n: (o?.n ?? 0) + 1,
      key,
    }));
  const offerMoveUndo = (words: string, before: Checklist, key: string) =>
    offerUndo(words, before, key, 'Moved');

  /** Deletes a step (asking first when it holds more than a title); false when it stays. */
  const removeStep = async (stepId: string): Promise<boolean> => {
    const step = allSteps(current()).find((t) => t.id === stepId);
    if (!step) return false;
    const q = deleteStepQuestion(step);
    if (q && !(await confirm(q))) return false;
    offerUndo(deletedStepWords(step), current());
    edit((c) => deleteStep(c, stepId));
    return true;
  };
  const removeSection = async (sectionId: string): Promise<boolean> => {
    const section = current().sections.find((s) => s.id === sectionId);
    if (!section) return false;
    if (!(await confirm(deleteSectionQuestion(section)))) return false;
    offerUndo(deletedSectionWords(section), current());
    edit((c) => deleteSection(c, sectionId));
    return true;
  };
  const undo = () => {
    if (!offer) return;
    const before = offer.before;
    setOffer(null);
    edit(() => before);
  };
  const dismiss = () => setOffer(null);

  return { edit, current, offer, offerMoveUndo, removeStep, removeSection, undo, dismiss };
}
