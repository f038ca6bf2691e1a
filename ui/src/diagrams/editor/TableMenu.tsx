// The table tool's menu: rows and columns, with a note on the size, and "Draw it".
import { tableCount, tableLimits, tableNote } from '../rules';
import { useOutsideClick } from './useOutsideClick';

export interface TableSize {
  rows: string;
  columns: string;
}

export function TableMenu({
  value,
  onChange,
  onDraw,
  onDismiss,
}: {
  value: TableSize;
  onChange: (v: TableSize) => void;
  onDraw: () => void;
  onDismiss: () => void;
}) {
  const rows = tableCount(value.rows, tableLimits.rows);
  const columns = tableCount(value.columns, tableLimits.columns);
  const note = tableNote(rows, columns);
  const ref = useOutsideClick<HTMLDivElement>(onDismiss);
  const onKey = (e: React.KeyboardEvent) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      if (note.drawable) onDraw();
    }
  };
  return (
    <div ref={ref} className="vdl-diagram-menu vdl-diagram-table" data-vdl="table-menu">
      <label>
        Rows
        <input
          type="number"
          autoFocus
          min={tableLimits.rows.min}
          max={tableLimits.rows.max}
          value={value.rows}
          onChange={(e) => onChange({ ...value, rows: e.target.value })}
          onBlur={() => onChange({ ...value, rows: String(rows) })}
          onKeyDown={onKey}
        />
      </label>
      <label>
        Columns
        <input
          type="number"
          min={tableLimits.columns.min}
          max={tableLimits.columns.max}
          value={value.columns}
          onChange={(e) => onChange({ ...value, columns: e.target.value })}
          onBlur={() => onChange({ ...value, columns: String(columns) })}
          onKeyDown={onKey}
        />
      </label>
      <p className="vdl-muted">{note.text}</p>
      <button type="button" className="vdl-button vdl-primary" disabled={!note.drawable} onClick={onDraw}>
        Draw it
      </button>
    </div>
  );
}
