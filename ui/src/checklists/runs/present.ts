// The words of run history: a run's date as the reader's clock shows it, how far it got,
// and the question asked before a new run starts.

/** "12 Mar 2026, 14:05" in the reader's locale; a text that is not a date is shown as it is. */
export function runDate(startedAt: string): string {
  const t = Date.parse(startedAt);
  if (!startedAt || Number.isNaN(t)) return startedAt || 'No date';
  return new Date(t).toLocaleString(undefined, { dateStyle: 'medium', timeStyle: 'short' });
}

export const progressText = (done: number, total: number) => `${done} of ${total}`;

const ticksWords = (n: number) => (n === 1 ? '1 tick' : `${n} ticks`);

/** The question before "Start a new run", naming what the current run holds. */
export function startRunQuestion(ticks: number) {
  return {
    title: 'Start a new run?',
    message:
      `The current run holds ${ticksWords(ticks)}. It stays in Past runs, and the checklist ` +
      'starts again with every step unticked.',
    ok: 'Start a new run',
    cancel: 'Cancel',
  };
}

/** The question before a past run goes to Recently deleted. */
export function deleteRunQuestion(date: string, done: number) {
  return {
    title: 'Delete this run?',
    message: `The run of ${date} (${ticksWords(done)}) goes to Recently deleted, where it can be restored.`,
    ok: 'Delete run',
    cancel: 'Cancel',
  };
}
