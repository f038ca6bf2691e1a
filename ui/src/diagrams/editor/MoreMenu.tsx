// The bar's "More" menu (save a copy, light canvas, in sidebar, where the drawing is
// shown) and its "Add to Files" page (what to add, and as which file).
import { shortcut } from '../../kit/platform';
import type { FileFormat } from '../files';
import type { DiagramUseAction } from './DiagramEditor';
import { useOutsideClick } from './useOutsideClick';

export function MoreMenu(props: {
  page: 'more' | 'add';
  onPage: (p: 'none' | 'more' | 'add') => void;
  onDismiss: () => void;
  saveCopy?: () => void;
  saving: boolean;
  light: boolean;
  onLight: () => void;
  listed: boolean;
  onListed: () => void;
  uses: readonly DiagramUseAction[];
  layout: 'modal' | 'window';
  onClose: () => void;
  selectedCount: number;
  addSelected: boolean;
  onAddSelected: (v: boolean) => void;
  onAdd: (f: FileFormat) => void;
}) {
  const ref = useOutsideClick<HTMLDivElement>(props.onDismiss);
  if (props.page === 'add') {
    const entries: [FileFormat, string, string][] = [
      ['pdf', 'PDF', 'to print or send'],
      ['png', 'PNG', 'a picture, for anywhere'],
      ['svg', 'SVG', 'sharp at any size'],
    ];
    return (
      <div ref={ref} className="vdl-diagram-menu" role="menu" data-vdl="add-to-files">
        <div className="vdl-diagram-menu-head">
          <button
            type="button"
            className="vdl-icon-button"
            aria-label="Back"
            onClick={() => props.onPage('more')}
          >
            ‹
          </button>
          <strong>Add to Files</strong>
        </div>
        <fieldset className="vdl-diagram-scope">
          <legend>What to add</legend>
          <label>
            <input
              type="radio"
              name="vdl-add-scope"
              checked={props.addSelected}
              disabled={props.selectedCount === 0}
              onChange={() => props.onAddSelected(true)}
            />
            Selected ({props.selectedCount})
          </label>
          <label>
            <input
              type="radio"
              name="vdl-add-scope"
              checked={!props.addSelected}
              onChange={() => props.onAddSelected(false)}
            />
            Whole drawing
          </label>
        </fieldset>
        {props.selectedCount === 0 && (
          <p className="vdl-muted">Select shapes on the canvas first to add just those.</p>
        )}
        {entries.map(([format, label, hint]) => (
          <button
            key={format}
            type="button"
            role="menuitem"
            className="vdl-menu-entry"
            onClick={() => props.onAdd(format)}
          >
            <span>{label}</span>
            <span className="vdl-muted">{hint}</span>
          </button>
        ))}
      </div>
    );
  }
  return (
    <div ref={ref} className="vdl-diagram-menu" role="menu" data-vdl="more-menu">
      <button
        type="button"
        role="menuitem"
        className="vdl-menu-entry"
        onClick={() => {
          props.onAddSelected(props.selectedCount > 0);
          props.onPage('add');
        }}
      >
        <span>Add to Files…</span>
        <span className="vdl-muted">PDF, PNG or SVG</span>
      </button>
      {props.saveCopy && (
        <button
          type="button"
          role="menuitem"
          className="vdl-menu-entry"
          disabled={props.saving}
          onClick={props.saveCopy}
        >
          <span>Save copy</span>
          <span className="vdl-muted">{shortcut('S', { shift: true })}</span>
        </button>
      )}
      <hr />
      <button
        type="button"
        role="menuitemcheckbox"
        aria-checked={props.light}
        className="vdl-menu-entry"
        onClick={props.onLight}
      >
        <span>{props.light ? '✓ ' : ''}Light canvas</span>
      </button>
      <button
        type="button"
        role="menuitemcheckbox"
        aria-checked={props.listed}
        className="vdl-menu-entry"
        onClick={props.onListed}
      >
        <span>{props.listed ? '✓ ' : ''}In sidebar</span>
      </button>
      <hr />
      {props.uses.length === 0 ? (
        <p className="vdl-muted">Not on any checklist or doc yet</p>
      ) : (
        <>
          <p className="vdl-diagram-menu-label">Shown on</p>
          {props.uses.map((u, i) => (
            <button
              key={i}
              type="button"
              role="menuitem"
              className="vdl-menu-entry"
              title={`Go to ${u.where}`}
              onClick={() => {
                props.onDismiss();
                u.open();
              }}
            >
              <span>{u.where}</span>
            </button>
          ))}
        </>
      )}
    </div>
  );
}
