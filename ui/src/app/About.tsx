// A short About panel; the full one (licences, feedback) comes with the updates work.
import { useEffect, useState } from 'react';
import { app } from '../host/ops';
import { DialogFrame } from '../kit/Dialog';

export function About({ onClose }: { onClose: () => void }) {
  const [version, setVersion] = useState('');
  useEffect(() => {
    app.info().then(
      (i) => setVersion(i.version),
      () => {},
    );
  }, []);
  return (
    <DialogFrame label="About Vandrel" onClose={onClose} className="vdl-about">
      <header className="vdl-dialog-head">
        <h2>Vandrel</h2>
        <p className="vdl-muted">{version ? `Version ${version}` : ' '}</p>
      </header>
      <p className="vdl-about-intro">Walks volunteers through setting up an event.</p>
      <footer className="vdl-dialog-foot">
        <span />
        <button type="button" className="vdl-button vdl-primary" onClick={onClose}>
          Done
        </button>
      </footer>
    </DialogFrame>
  );
}
