// The corner cards of the main window: the update card above the tip card, in a polite
// live region; nothing when neither shows.
import { useState } from 'react';
import '../../../../assets/css/corner.css';
import { opener } from '../../host/opener';
import { updateText, type Updates } from './useUpdates';
import type { useTips } from './useTips';

function UpdateCard({ updates, version, onAway }: { updates: Updates; version: string; onAway: () => void }) {
  const { phase } = updates.install;
  const busy = phase === 'downloading' || phase === 'restarting';
  const notes = () => void opener.openUrl(updates.releaseNotes(version)).catch(() => {});
  return (
    <section className="vdl-card vdl-update-card" aria-label="New version">
      <header className="vdl-card-head">
        <strong>New version</strong>
        {!busy && (
          <button
            type="button"
            className="vdl-card-close"
            aria-label="Remind me later"
            title="Remind me next time"
            onClick={onAway}
          >
            ×
          </button>
        )}
      </header>
      <p className="vdl-card-text">
        {updateText(version, updates.install)}{' '}
        <a href="#" onClick={(e) => (e.preventDefault(), notes())}>
          What's new
        </a>
      </p>
      {!busy && (
        <div className="vdl-card-buttons">
          {phase === 'manual' ? (
            <button type="button" className="vdl-button vdl-primary" onClick={() => (notes(), onAway())}>
              Get the installer
            </button>
          ) : (
            <>
              <button type="button" className="vdl-button" onClick={() => updates.skip(version)}>
                Skip this version
              </button>
              <button
                type="button"
                className="vdl-button vdl-primary"
                onClick={() => void updates.installUpdate()}
              >
                {phase === 'failed' ? 'Try again' : 'Install and restart'}
              </button>
            </>
          )}
        </div>
      )}
    </section>
  );
}

export function Cards({
  updates,
  checkUpdates,
  tips,
}: {
  updates: Updates;
  checkUpdates: boolean;
  tips: ReturnType<typeof useTips>;
}) {
  const [away, setAway] = useState(false);
  const offered = updates.offered;
  const showUpdate = checkUpdates && !away && offered !== null;
  return (
    <div className="vdl-cards" aria-live="polite">
      {showUpdate && <UpdateCard updates={updates} version={offered} onAway={() => setAway(true)} />}
      {tips.tip && (
        <section className="vdl-card vdl-tip-card" aria-label="Tip">
          <header className="vdl-card-head">
            <strong>Tip</strong>
            <button
              type="button"
              className="vdl-card-close"
              aria-label="Close tip"
              title="Close for now"
              onClick={tips.close}
            >
              ×
            </button>
          </header>
          <p className="vdl-card-text">{tips.tip.text}</p>
          <div className="vdl-card-buttons">
            {tips.hasNext && (
              <button type="button" className="vdl-button" onClick={tips.showNext}>
                Next tip
              </button>
            )}
            <button type="button" className="vdl-button vdl-primary" onClick={tips.gotIt}>
              Got it
            </button>
          </div>
        </section>
      )}
    </div>
  );
}
