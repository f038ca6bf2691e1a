// The checklist's description: "+ Description" while it is blank, the rendered text
// with an edit button, or the Markdown editor (Ctrl+Enter or Done closes it).
import { Icon } from '../kit/icons';
import { ProseView } from '../docs/prose/ProseView';
import { isBlank } from './logic';
import type { PictureHandlers } from './pageActions';
import { ExplanationEditor, isDoneChord } from './parts';

export interface DescriptionBlockProps {
  text: string | undefined;
  /** The editor is open, its cursor starting at `cursor` (the end when none). */
  editing: { cursor?: number } | null;
  setEditing: (editing: { cursor?: number } | null) => void;
  onChange: (text: string) => void;
  pictures: boolean;
  onLinkClick: (href: string) => void;
  pictureHandlers: PictureHandlers;
}

export function DescriptionBlock({
  text,
  editing,
  setEditing,
  onChange,
  pictures,
  onLinkClick,
  pictureHandlers,
}: DescriptionBlockProps) {
  if (editing) {
    return (
      <div
        className="vdl-description-editor"
        onKeyDown={(e) => {
          if (isDoneChord(e)) {
            e.preventDefault();
            setEditing(null);
          }
        }}
      >
        <ExplanationEditor
          value={text ?? ''}
          placeholder="An intro or summary for this checklist… (Markdown supported)"
          initialCursor={editing.cursor}
          onChange={onChange}
        />
        <div className="vdl-editor-row">
          <button type="button" className="vdl-small-button" onClick={() => setEditing(null)}>
            Done
          </button>
        </div>
      </div>
    );
  }
  if (isBlank(text)) {
    return (
      <button
        type="button"
        className="vdl-add-button vdl-add-description"
        title="Add an intro or summary"
        onClick={() => setEditing({})}
      >
        + Description
      </button>
    );
  }
  return (
    <div className="vdl-description">
      <button
        type="button"
        className="vdl-icon-button vdl-hover-tool vdl-description-edit"
        title="Edit description"
        aria-label="Edit description"
        onClick={() => setEditing({})}
      >
        <Icon name="pencil" size={13} />
      </button>
      <ProseView
        content={text ?? ''}
        resolveImage="host"
        pictures={pictures}
        onLinkClick={onLinkClick}
        {...pictureHandlers}
        onSourceClick={(o) => setEditing({ cursor: o })}
      />
    </div>
  );
}
