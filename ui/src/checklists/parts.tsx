// Small editing controls of the checklist page: the rename-in-place button, the
// explanation editor seam and the key tests they share.
import { MarkdownEditor } from '../docs/editor';
import { apple } from '../kit/platform';
import {
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type InputHTMLAttributes,
  type KeyboardEvent,
  type ReactNode,
} from 'react';

/** Ctrl+Enter, or ⌘Enter on Apple systems (the kit's one test of the platform). */
export const isDoneChord = (e: { key: string; ctrlKey: boolean; metaKey: boolean }) =>
  e.key === 'Enter' && (apple ? e.metaKey : e.ctrlKey);

/** Whether keys typed now go into a text field, text area, selection list or editable area. */
export function typingIn(el: Element | null): boolean {
  if (!el) return false;
  if (el instanceof HTMLTextAreaElement || el instanceof HTMLSelectElement) return true;
  if (el instanceof HTMLInputElement)
    return !/^(checkbox|radio|button|submit|reset|range|color|file)$/.test(el.type);
  return el instanceof HTMLElement && el.isContentEditable;
}

export interface RenameFieldProps {
  /** The current text. */
  text: string;
  /** What the button shows (defaults to the text). */
  shown?: ReactNode;
  title: string;
  className?: string;
  /** Shown beside the text while the pointer is over it. */
  icon?: ReactNode;
  onCommit: (text: string) => void;
  /** Told when the field opens and closes (a row holds itself open meanwhile). */
  onOpenChange?: (open: boolean) => void;
}

/** A button showing a name; clicking it turns it into a field: Enter or leaving commits, Escape cancels. */
export function RenameField({
  text,
  shown,
  title,
  className,
  icon,
  onCommit,
  onOpenChange,
}: RenameFieldProps) {
  const [draft, setDraft] = useState<string | null>(null);
  const field = useRef<HTMLInputElement>(null);
  const settled = useRef(false);
  useLayoutEffect(() => {
    if (draft !== null && field.current && document.activeElement !== field.current) {
      field.current.focus();
      field.current.select();
    }
  }, [draft !== null]); // eslint-disable-line react-hooks/exhaustive-deps
  const close = (commit: boolean) => {
    if (settled.current || draft === null) return;
    settled.current = true;
    if (commit) onCommit(draft);
    setDraft(null);
    onOpenChange?.(false);
  };
  if (draft !== null) {
    const stop = (e: { stopPropagation: () => void }) => e.stopPropagation();
    return (
      <input
        ref={field}
        className={`vdl-name-field ${className ?? ''}`}
        value={draft}
        aria-label={title}
        onChange={(e) => setDraft(e.target.value)}
        onKeyDown={(e: KeyboardEvent<HTMLInputElement>) => {
          e.stopPropagation();
          if (e.key === 'Enter') {
            e.preventDefault();
            close(true);
          } else if (e.key === 'Escape') {
            e.preventDefault();
            close(false);
          }
        }}
        onKeyUp={stop}
        onClick={stop}
        onBlur={() => close(true)}
      />
    );
  }
  return (
    <button
      type="button"
      className={`vdl-name-button ${className ?? ''}`}
      title={title}
      onClick={(e) => {
        e.preventDefault();
        e.stopPropagation();
        settled.current = false;
        setDraft(text);
        onOpenChange?.(true);
      }}
    >
      {shown ?? text}
      {icon && <span className="vdl-rename-icon">{icon}</span>}
    </button>
  );
}

export interface ExplanationEditorProps {
  value: string;
  onChange: (text: string) => void;
  placeholder: string;
  /** Where the cursor starts (a source offset); none puts it at the end. */
  initialCursor?: number;
}

/**
 * A text that the user types and the library keeps: the field shows what was typed at
 * once, and adopts a value from the library only when it is not one of its own
 * (a change from elsewhere), calling `adopted` so the caller can keep the cursor.
 */
export function useLiveText(value: string, adopted?: (next: string) => void) {
  const [text, setText] = useState(value);
  // Texts typed here that the library has not answered yet, oldest first (the first
  // is the last one it did answer).
  const mine = useRef<string[]>([value]);
  useEffect(() => {
    const i = mine.current.indexOf(value);
    if (i >= 0) {
      // Our own change came back: the ones before it are answered too.
      mine.current = mine.current.slice(i);
      return;
    }
    mine.current = [value];
    setText(value);
    adopted?.(value);
  }, [value]); // eslint-disable-line react-hooks/exhaustive-deps
  const typed = (next: string) => {
    setText(next);
    mine.current.push(next);
  };
  return [text, typed] as const;
}

/** A one-line field over a text the library keeps (see useLiveText). */
export function LiveInput({
  value,
  onChange,
  ...rest
}: { value: string; onChange: (text: string) => void } & Omit<
  InputHTMLAttributes<HTMLInputElement>,
  'value' | 'onChange'
>) {
  const [text, typed] = useLiveText(value);
  return (
    <input
      {...rest}
      value={text}
      onChange={(e) => {
        typed(e.target.value);
        onChange(e.target.value);
      }}
    />
  );
}

/**
 * The Markdown editor used for the description and step explanations. It keeps its
 * own text so typing never waits for the library; a text that comes back from
 * elsewhere (another window) replaces it, the cursor kept where it was.
 */
export function ExplanationEditor({ value, onChange, placeholder, initialCursor }: ExplanationEditorProps) {
  return (
    <MarkdownEditor
      value={value}
      onChange={onChange}
      placeholder={placeholder}
      initialCursor={initialCursor}
      autoFocus
    />
  );
}
