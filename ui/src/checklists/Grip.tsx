// The drag grip at the start of a section head or a step row: the only place there that
// starts a drag; a click on it does nothing (the head around it must not fold).
import type { DragEvent as ReactDragEvent } from 'react';
import { GripIcon } from './icons';

export function Grip({
  what,
  onDragStart,
  onDragEnd,
}: {
  /** "step" or "section", as the grip's tooltip names it. */
  what: string;
  onDragStart: (e: ReactDragEvent) => void;
  onDragEnd: () => void;
}) {
  return (
    <span className="vdl-lead">
      <span
        className="vdl-grip vdl-hover-tool"
        draggable
        title={`Drag to reorder ${what}`}
        aria-label={`Drag to reorder ${what}`}
        role="button"
        onClick={(e) => {
          e.preventDefault();
          e.stopPropagation();
        }}
        onDragStart={onDragStart}
        onDragEnd={onDragEnd}
      >
        <GripIcon />
      </span>
    </span>
  );
}
