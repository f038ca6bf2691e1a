// A checklist's or doc's row in the sidebar, drawn again only when what it shows changes:
// its name, whether it is the open page or open in another window, and its ticked/steps
// count. A tick changes one checklist's count, so in a project of a hundred checklists
// one row is drawn instead of a hundred. What the row does goes through `acts`, one object
// the sidebar keeps for all rows and refreshes on every draw, so a row's handlers always
// reach the sidebar's latest state without being new values themselves.
import { memo, type DragEvent, type MouseEvent } from 'react';
import type { ItemKind } from '../../library/types';
import { Icon } from '../../kit/icons';
import { ListRow, RowButton } from '../../kit/ListRow';

export interface ItemRowActs {
  open: (kind: ItemKind, id: string) => void;
  contextMenu: (e: MouseEvent, kind: ItemKind, id: string) => void;
  remove: (kind: ItemKind, id: string) => void;
  dragStart: (e: DragEvent, kind: ItemKind, id: string) => void;
  dragEnd: () => void;
}

export interface ItemRowProps {
  kind: ItemKind;
  id: string;
  name: string;
  active: boolean;
  /** Shown in another window. */
  elsewhere: boolean;
  /** The checklist's steps and those ticked in its current run (0 and 0 for a doc). */
  steps: number;
  ticked: number;
  acts: ItemRowActs;
}

export const ItemRow = memo(function ItemRow({
  kind,
  id,
  name,
  active,
  elsewhere,
  steps,
  ticked,
  acts,
}: ItemRowProps) {
  return (
    <ListRow
      className={[active && 'vdl-active', elsewhere && 'vdl-elsewhere'].filter(Boolean).join(' ')}
      row={{
        'data-id': id,
        draggable: true,
        onDragStart: (e) => acts.dragStart(e, kind, id),
        onDragEnd: () => acts.dragEnd(),
      }}
      open={{
        title: 'Open',
        onClick: () => acts.open(kind, id),
        onContextMenu: (e) => acts.contextMenu(e, kind, id),
      }}
      name={name || 'Untitled'}
    >
      {elsewhere && (
        <span
          className="vdl-elsewhere-mark"
          title="Open in another window"
          aria-label="Open in another window"
        >
          <Icon name="windows" size={12} />
        </span>
      )}
      {steps > 0 && (
        <span className={`vdl-progress${ticked === steps ? ' vdl-complete' : ''}`}>
          {ticked}/{steps}
        </span>
      )}
      <RowButton title={`Delete ${kind}`} label={`Delete ${kind}`} onClick={() => acts.remove(kind, id)}>
        <Icon name="bin" />
      </RowButton>
    </ListRow>
  );
});
