// Renaming in place. `RenameInput` is the field itself, for rows that open it from a menu
// or a double click and show it in their name's place: it opens focused with the name
// selected (`stem` leaves a file's extension out), Enter or leaving it commits, Escape
// cancels, and `onDone` hears exactly once (the text, or null when cancelled). Keys typed
// in it stay in it, so the row's and the page's shortcuts do not fire while typing.
// `RenameField` is a button showing the name that turns into that field when clicked.
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';

export interface RenameInputProps {
  initial: string;
  /** The field's accessible name ("Folder name"). */
  label: string;
  onDone: (text: string | null) => void;
  className?: string;
  /** Select the name without its extension ("report" of "report.pdf"). */
  stem?: boolean;
}

/** The part of `name` selected when a rename opens: all of it, or the part before its extension. */
export function selectedEnd(name: string, stem: boolean): number {
  const dot = name.lastIndexOf('.');
  return stem && dot > 0 ? dot : name.length;
}

export function RenameInput({
  initial,
  label,
  onDone,
  className = 'vdl-rename',
  stem = false,
}: RenameInputProps) {
  const ref = useRef<HTMLInputElement>(null);
  const finished = useRef(false);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    el.focus();
    el.setSelectionRange(0, selectedEnd(initial, stem));
  }, []); // eslint-disable-line react-hooks/exhaustive-deps
  const finish = (text: string | null) => {
    if (finished.current) return;
    finished.current = true;
    onDone(text);
  };
  const stop = (e: { stopPropagation: () => void }) => e.stopPropagation();
  return (
    <input
      ref={ref}
      className={className}
      aria-label={label}
      defaultValue={initial}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === 'Enter') {
          e.preventDefault();
          finish(e.currentTarget.value);
        } else if (e.key === 'Escape') {
          e.preventDefault();
          finish(null);
        }
      }}
      onKeyUp={stop}
      onClick={stop}
      onDoubleClick={stop}
      onBlur={(e) => finish(e.currentTarget.value)}
    />
  );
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
  /** The field's accessible name: what it renames ("Checklist name"); the title by default. */
  fieldLabel?: string;
  /** Opens the field when this turns true (a new item's name, ready to rename). */
  startOpen?: boolean;
}

/** A button showing a name; clicking it turns it into a `RenameInput`. */
export function RenameField({
  text,
  shown,
  title,
  className,
  icon,
  onCommit,
  onOpenChange,
  fieldLabel,
  startOpen = false,
}: RenameFieldProps) {
  const [open, setOpen] = useState(false);
  const opened = useRef(onOpenChange);
  opened.current = onOpenChange;
  // The name the field opened with: leaving it unchanged renames nothing, so a name
  // changed elsewhere while the field was open is not overwritten by the old one.
  const openedWith = useRef(text);
  const current = useRef(text);
  current.current = text;
  useEffect(() => {
    if (!startOpen) return;
    openedWith.current = current.current;
    setOpen(true);
    opened.current?.(true);
  }, [startOpen]);
  if (open) {
    return (
      <RenameInput
        initial={text}
        label={fieldLabel ?? title}
        className={`vdl-name-field ${className ?? ''}`}
        onDone={(value) => {
          if (value !== null && value !== openedWith.current) onCommit(value);
          setOpen(false);
          onOpenChange?.(false);
        }}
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
        openedWith.current = text;
        setOpen(true);
        onOpenChange?.(true);
      }}
    >
      {shown ?? text}
      {icon && <span className="vdl-rename-icon">{icon}</span>}
    </button>
  );
}
