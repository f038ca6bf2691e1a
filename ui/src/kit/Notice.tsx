// A short notice that clears itself: `const { notice, say } = useNotice(3200)`, call
// `say(text)` to show a line for that many milliseconds (a newer line replaces it and
// starts the time again), and render `<Notice text={notice} />` where the page shows its
// notices. The timer is cleared when the owner goes away.
import { useCallback, useEffect, useRef, useState } from 'react';

export interface NoticeState {
  /** The line shown now, or null. */
  notice: string | null;
  say: (text: string) => void;
  /** Takes the line down before its time. */
  clear: () => void;
}

export function useNotice(ms: number): NoticeState {
  const [notice, setNotice] = useState<string | null>(null);
  const timer = useRef<number>();
  const say = useCallback(
    (text: string) => {
      setNotice(text);
      window.clearTimeout(timer.current);
      timer.current = window.setTimeout(() => setNotice(null), ms);
    },
    [ms],
  );
  const clear = useCallback(() => {
    window.clearTimeout(timer.current);
    setNotice(null);
  }, []);
  useEffect(() => () => window.clearTimeout(timer.current), []);
  return { notice, say, clear };
}

/** The window's notice line (nothing while there is no text). */
export function Notice({ text, className = 'vdl-notice' }: { text: string | null; className?: string }) {
  if (!text) return null;
  return (
    <div className={className} role="status">
      {text}
    </div>
  );
}
