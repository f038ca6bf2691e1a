// A checklist's run history, counted by the engine: its runs newest first, each with the
// ticks it holds on steps the checklist still has (`done`) and the checklist's steps.
import { host } from './bridge';

export interface RunSummary {
  id: string;
  startedAt: string;
  done: number;
  total: number;
}

export const runsHost = {
  history: (projectId: string, checklistId: string) =>
    host.call<RunSummary[]>('runs.history', { projectId, checklistId }),
};
