// Sending feedback to the maker: the message, an optional email, and whether to include
// the version and system; the engine writes the body and reads a refusal's error.
import { useState } from 'react';
import { httpFetch } from '../../host/http';
import { updateRules } from '../../host/updates';
import { DialogFrame } from '../../kit/Dialog';

const unreachable = "Couldn't reach the site. Check the connection and try again.";

export function FeedbackDialog({ versionInfo, onClose }: { versionInfo: string; onClose: () => void }) {
  const [message, setMessage] = useState('');
  const [email, setEmail] = useState('');
  const [include, setInclude] = useState(true);
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [sent, setSent] = useState<string | null>(null);

  const send = async () => {
    setSending(true);
    setError(null);
    try {
      const site = await updateRules.site();
      const body = await updateRules.feedbackBody(message, email, include, versionInfo);
      let answer;
      try {
        answer = await httpFetch(`${site}/api/feedback`, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body,
          connectTimeout: 10_000,
        });
      } catch {
        setError(unreachable);
        return;
      }
      if (answer.status >= 200 && answer.status <= 299) setSent(email.trim());
      else setError(await updateRules.feedbackError(answer.status, answer.body));
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
    } finally {
      setSending(false);
    }
  };

  return (
    <DialogFrame label="Send feedback" onClose={onClose} busy={sending} className="vdl-feedback">
      <header className="vdl-dialog-head">
        <h2>Send feedback</h2>
        <p className="vdl-muted">
          What worked, what didn't, what you wish it did. It goes straight to the person who makes it.
        </p>
      </header>
      {sent !== null ? (
        <p role="status">Sent — thank you.{sent ? ` If it needs an answer, it'll come to ${sent}.` : ''}</p>
      ) : (
        <form
          className="vdl-feedback-form"
          onSubmit={(e) => {
            e.preventDefault();
            if (message.trim() && !sending) void send();
          }}
        >
          <textarea
            aria-label="Your feedback"
            placeholder="What happened, or what you think…"
            rows={7}
            maxLength={5000}
            autoFocus
            value={message}
            onChange={(e) => setMessage(e.target.value)}
          />
          <label className="vdl-feedback-email">
            Your email <span className="vdl-muted">— optional, for a reply</span>
            <input
              type="email"
              placeholder="you@example.org"
              value={email}
              onChange={(e) => setEmail(e.target.value)}
            />
          </label>
          <label className="vdl-feedback-check">
            <input type="checkbox" checked={include} onChange={(e) => setInclude(e.target.checked)} />
            Include the app version and system
          </label>
          {error && (
            <p className="vdl-error" role="alert">
              {error}
            </p>
          )}
        </form>
      )}
      <footer className="vdl-dialog-foot">
        <span />
        {sent !== null ? (
          <button type="button" className="vdl-button vdl-primary" onClick={onClose}>
            Close
          </button>
        ) : (
          <>
            <button type="button" className="vdl-button" disabled={sending} onClick={onClose}>
              Cancel
            </button>
            <button
              type="button"
              className="vdl-button vdl-primary"
              disabled={!message.trim() || sending}
              onClick={() => void send()}
            >
              {sending ? 'Sending…' : 'Send'}
            </button>
          </>
        )}
      </footer>
    </DialogFrame>
  );
}
