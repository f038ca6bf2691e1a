// One row of the sidebar's lists — a checklist, a doc, a drawing or a file: the name button
// that opens it, then its marks and small buttons (`RowButton`). `row` carries the row's
// own attributes (its data-id, its drag handlers); `editing` shows a field in the name's
// place (renaming) instead of the whole row.
import type { HTMLAttributes, MouseEvent, ReactNode } from 'react';

export interface ListRowProps {
  /** Classes after "vdl-row vdl-item-row" ("vdl-active", "vdl-file-row"). */
  className?: string;
  row?: HTMLAttributes<HTMLDivElement> & Record<`data-${string}`, string>;
  open: {
    title: string;
    onClick: () => void;
    onContextMenu?: (e: MouseEvent) => void;
    /** Classes after "vdl-row-name vdl-row-open". */
    className?: string;
  };
  name: ReactNode;
  editing?: ReactNode;
  children?: ReactNode;
}

const classes = (base: string, more?: string) => (more ? `${base} ${more}` : base);

export function ListRow({ className, row, open, name, editing, children }: ListRowProps) {
  const rowClass = classes('vdl-row vdl-item-row', className);
  if (editing) return <div className={rowClass}>{editing}</div>;
  return (
    <div className={rowClass} {...row}>
      <button
        type="button"
        className={classes('vdl-row-name vdl-row-open', open.className)}
        title={open.title}
        onClick={open.onClick}
        onContextMenu={open.onContextMenu}
      >
        {name}
      </button>
      {children}
    </div>
  );
}

/** A row's small icon button (delete, rename, remove from the list). */
export function RowButton(props: { title: string; label: string; onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      className="vdl-icon-button vdl-row-bin"
      title={props.title}
      aria-label={props.label}
      onClick={props.onClick}
    >
      {props.children}
    </button>
  );
}
