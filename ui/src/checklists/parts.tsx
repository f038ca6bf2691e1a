// Small editing controls of the checklist page: the explanation editor seam, fields over
// texts the library keeps, and the key tests they share.
import { MarkdownEditor } from '../docs/editor';
import { apple } from '../kit/platform';
import { useEffect, useRef, useState, type InputHTMLAttributes } from 'react';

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
