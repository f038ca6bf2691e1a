// Editing links: the box that adds or changes a web link (its text and address, with
// Open and Remove for a link that is there), and the small bar over the link the
// cursor is in (Edit, Go to).
import type { CSSProperties } from 'react';
import { Icon } from '../../kit/icons';
import { Popover } from '../../kit/Popover';
import type { LinkAt } from './commands';

/** The link being edited: the range it replaces, its text and address, and where the box shows. */
export interface LinkBoxState {
  from: number;
  to: number;
  text: string;
  url: string;
  existing: boolean;
  style: CSSProperties;
  anchor: HTMLElement | null;
}

export function LinkBox(props: {
  box: LinkBoxState;
  onChange: (box: LinkBoxState) => void;
  onSubmit: (box: LinkBoxState) => void;
  onCancel: () => void;
  onOpen: (url: string) => void;
  onRemove: (box: LinkBoxState) => void;
}) {
  const { box, onChange } = props;
  return (
    <Popover
      style={box.style}
      onClose={props.onCancel}
      anchor={box.anchor}
      className="vdl-linkbox"
      label="Web link"
    >
      <form
        onSubmit={(e) => {
          e.preventDefault();
          props.onSubmit(box);
        }}
      >
        <label>
          Text
          <input
            value={box.text}
            placeholder="What the link says"
            onChange={(e) => onChange({ ...box, text: e.target.value })}
          />
        </label>
        <label>
          Link
          <input
            value={box.url}
            placeholder="https://…"
            autoFocus
            onFocus={(e) => e.currentTarget.select()}
            onChange={(e) => onChange({ ...box, url: e.target.value })}
          />
        </label>
        <div className="vdl-linkbox-buttons">
          {box.existing && (
            <>
              <button type="button" onClick={() => props.onOpen(box.url)}>
                Open
              </button>
              <button type="button" onClick={() => props.onRemove(box)}>
                Remove link
              </button>
            </>
          )}
          <span className="vdl-editor-spacer" />
          <button type="button" onClick={props.onCancel}>
            Cancel
          </button>
          <button type="submit" className="vdl-primary" disabled={box.url.trim() === ''}>
            {box.existing ? 'Update' : 'Add link'}
          </button>
        </div>
      </form>
    </Popover>
  );
}

/** Where the bar shows: the link under the cursor and its place in the editor's frame. */
export interface LinkBarState {
  link: LinkAt;
  left: number;
  top: number;
}

export function LinkBar(props: {
  bar: LinkBarState;
  onEdit: (button: HTMLElement, link: LinkAt) => void;
  onOpen: (url: string) => void;
}) {
  const { bar } = props;
  return (
    <div
      className="vdl-editor-linkbar"
      style={{ left: bar.left, top: bar.top - 30 }}
      onMouseDown={(e) => e.preventDefault()}
    >
      <button type="button" title="Edit" onClick={(e) => props.onEdit(e.currentTarget, bar.link)}>
        <Icon name="pencil" size={12} /> Edit
      </button>
      <button type="button" title="Go to" onClick={() => props.onOpen(bar.link.url)}>
        <Icon name="chevron-right" size={12} /> Go to
      </button>
    </div>
  );
}
