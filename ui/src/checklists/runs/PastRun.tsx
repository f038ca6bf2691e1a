// A past run of the checklist, read-only: its date and how far it got, then the steps
// as they are now with the ticks that run holds. Nothing here can be changed; the button
// goes back to the current run.
import { TickMark } from '../icons';
import { firstNumbers, isHeaded } from '../logic';
import type { Checklist, Run } from '../types';
import { progressText, runDate } from './present';
import type { RunSummary } from '../../host/runs';
import './runs.css';

export interface PastRunProps {
  checklist: Checklist;
  run: Run;
  summary?: RunSummary;
  onBack: () => void;
}

export function PastRun({ checklist, run, summary, onBack }: PastRunProps) {
  const done = new Set(run.done);
  const numbers = firstNumbers(checklist.sections);
  const headed = isHeaded(checklist);
  const date = runDate(run.startedAt);
  return (
    <section className="vdl-past-run" data-vdl="past-run" data-run={run.id} aria-label={`Run of ${date}`}>
      <div className="vdl-past-run-head">
        <span>
          Run of <strong>{date}</strong>
          {summary && <> · {progressText(summary.done, summary.total)}</>} · read-only
        </span>
        <button type="button" className="vdl-small-button" onClick={onBack} autoFocus>
          Back to the current run
        </button>
      </div>
      {checklist.sections.map((section, i) => (
        <div key={section.id} className="vdl-past-section">
          {headed && <h2 className="vdl-past-section-name">{section.name.trim() || 'Unnamed section'}</h2>}
          <ol className="vdl-past-steps">
            {section.tasks.map((step, j) => {
              const ticked = done.has(step.id);
              return (
                <li
                  key={step.id}
                  className="vdl-past-step"
                  data-task-id={step.id}
                  data-done={ticked ? '' : undefined}
                >
                  <span className="vdl-past-face" aria-hidden="true">
                    {ticked ? <TickMark /> : numbers[i] + j}
                  </span>
                  <span className="vdl-past-title">{step.title}</span>
                  <span className="vdl-sr-only">{ticked ? ' (done)' : ' (not done)'}</span>
                </li>
              );
            })}
          </ol>
        </div>
      ))}
    </section>
  );
}
