// The run row under the checklist's head: "Start a new run" while the current run holds
// a tick, and "Past runs", which unfolds the checklist's runs newest first (date and
// "{done} of {total}"); choosing one shows it read-only, and a past run can be deleted.
import { useState } from 'react';
import { Icon } from '../../kit/icons';
import { progressText, runDate } from './present';
import type { RunHistory } from './useRunHistory';
import './runs.css';

export interface RunBarProps {
  history: RunHistory;
  /** The ticks the current run holds on the checklist's steps (what the head's tally shows). */
  ticks: number;
}

export function RunBar({ history, ticks }: RunBarProps) {
  const [open, setOpen] = useState(false);
  const { list, viewing } = history;
  const past = list.length > 1;
  if (!history.enabled || (ticks === 0 && !past)) return null;
  return (
    <div className="vdl-run-bar" data-vdl="run-bar">
      <div className="vdl-run-buttons">
        {ticks > 0 && !viewing && (
          <button type="button" className="vdl-small-button" onClick={() => void history.start(ticks)}>
            Start a new run
          </button>
        )}
        {past && (
          <button
            type="button"
            className="vdl-small-button"
            aria-expanded={open}
            aria-controls="vdl-run-list"
            onClick={() => setOpen(!open)}
          >
            Past runs ({list.length - 1})
          </button>
        )}
      </div>
      {past && open && (
        <ul className="vdl-run-list" id="vdl-run-list" aria-label="Runs of this checklist">
          {list.map((r, i) => {
            const shown = viewing ? viewing.id === r.id : i === 0;
            return (
              <li key={r.id} className="vdl-run" data-run={r.id} data-shown={shown ? '' : undefined}>
                <button
                  type="button"
                  className="vdl-run-open"
                  aria-current={shown ? 'true' : undefined}
                  onClick={() => history.view(i === 0 ? null : r.id)}
                >
                  <span className="vdl-run-date">{i === 0 ? 'Current run' : runDate(r.startedAt)}</span>
                  <span className="vdl-run-progress">{progressText(r.done, r.total)}</span>
                </button>
                {i > 0 && (
                  <button
                    type="button"
                    className="vdl-icon-button"
                    title="Delete this run"
                    aria-label={`Delete the run of ${runDate(r.startedAt)}`}
                    onClick={() => void history.remove(r)}
                  >
                    <Icon name="bin" size={13} />
                  </button>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
