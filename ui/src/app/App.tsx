import { useState } from 'react';
import { app } from '../host/ops';
import { windowLabel } from '../host/bridge';

// The root view until the main window's layout lands: shows the product and lets the
// user check that the host answers.
export function App() {
  const [answer, setAnswer] = useState<string>('');
  const check = async () => {
    try {
      const info = await app.info();
      setAnswer(`${info.name} ${info.version} in window ${info.label}`);
    } catch (e) {
      setAnswer(`The host did not answer: ${(e as Error).message}`);
    }
  };
  return (
    <main className="vdl-root" data-label={windowLabel}>
      <h1>Vandrel</h1>
      <p>Walks volunteers through setting up an event.</p>
      <button type="button" onClick={check}>
        Check the host
      </button>
      <output data-testid="host-answer">{answer}</output>
    </main>
  );
}
