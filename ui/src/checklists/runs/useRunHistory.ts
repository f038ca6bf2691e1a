// The checklist page's run history: the engine's list of the checklist's runs (fetched
// again whenever the project's runs or the checklist change, the latest answer winning),
// which run is shown (the current one, or a past one read-only), and starting and
// deleting runs after asking.
import { useEffect, useState } from 'react';
import { confirm } from '../../host/conventions';
import type { RunSummary } from '../../host/runs';
import type { Checklist, Project, Run } from '../types';
import { deleteRunQuestion, runDate, startRunQuestion } from './present';

/** What the page is given to work with runs (the main window's page only). */
export interface RunActions {
  history: () => Promise<RunSummary[]>;
  start: () => Promise<unknown> | void;
  remove: (runId: string) => Promise<unknown> | void;
}

export function useRunHistory(actions: RunActions | undefined, project: Project, checklist: Checklist) {
  const [list, setList] = useState<RunSummary[]>([]);
  const [viewingId, setViewingId] = useState<string | null>(null);

  useEffect(() => {
    if (!actions) return;
    let live = true;
    actions.history().then(
      (runs) => live && setList(runs),
      (e) => console.error('Could not read the run history', e),
    );
    return () => {
      live = false;
    };
    // The list changes only with the project's runs or the checklist's steps.
  }, [project.runs, checklist]); // eslint-disable-line react-hooks/exhaustive-deps

  // A past run shown is the whole run record; it ends when the run is gone or current.
  const current = list[0]?.id;
  const viewing: Run | null =
    (viewingId !== null &&
      viewingId !== current &&
      (project.runs ?? []).find((r) => r.id === viewingId && r.checklistId === checklist.id)) ||
    null;
  const viewingSummary = viewing ? list.find((r) => r.id === viewing.id) : undefined;

  const start = async (ticks: number) => {
    if (!actions) return;
    const q = startRunQuestion(ticks);
    if (
      !(await confirm(q.message, { title: q.title, kind: 'warning', okLabel: q.ok, cancelLabel: q.cancel }))
    )
      return;
    setViewingId(null);
    await actions.start();
  };
  const remove = async (run: RunSummary) => {
    if (!actions) return;
    const q = deleteRunQuestion(runDate(run.startedAt), run.done);
    if (
      !(await confirm(q.message, { title: q.title, kind: 'warning', okLabel: q.ok, cancelLabel: q.cancel }))
    )
      return;
    if (viewingId === run.id) setViewingId(null);
    await actions.remove(run.id);
  };

  return {
    enabled: !!actions,
    list,
    viewing,
    viewingSummary,
    view: (id: string | null) => setViewingId(id),
    start,
    remove,
  };
}

export type RunHistory = ReturnType<typeof useRunHistory>;
