// The toolbar's two lists: the checklists and docs to link to (all but the page being
// edited), and the drawings to place, with "New diagram…" first. Both open under the
// right end of their button.
import type { CSSProperties } from 'react';
import { Popover } from '../../kit/Popover';

export interface LinkableItem {
  kind: 'checklist' | 'doc';
  id: string;
  name: string;
}

/** The checklists then the docs, without the one being edited. */
export function linkableItems(
  checklists: readonly { id: string; name: string }[],
  docs: readonly { id: string; name: string }[],
  currentId: string | null | undefined,
): LinkableItem[] {
  return [
    ...checklists
      .filter((c) => c.id !== currentId)
      .map((c) => ({ kind: 'checklist' as const, id: c.id, name: c.name })),
    ...docs.filter((d) => d.id !== currentId).map((d) => ({ kind: 'doc' as const, id: d.id, name: d.name })),
  ];
}

const alignRight = (anchor: HTMLElement, width: number): CSSProperties => {
  const r = anchor.getBoundingClientRect();
  return { position: 'fixed', top: r.bottom + 6, left: Math.max(4, r.right - width), width };
};

export function ItemsMenu(props: {
  anchor: HTMLElement;
  items: readonly LinkableItem[];
  onChoose: (item: LinkableItem) => void;
  onClose: () => void;
}) {
  return (
    <Popover
      style={alignRight(props.anchor, 260)}
      onClose={props.onClose}
      anchor={props.anchor}
      label="Link to a checklist or doc"
      className="vdl-items-menu"
    >
      {props.items.length === 0 ? (
        <div className="vdl-menu-empty">Nothing else to link to</div>
      ) : (
        props.items.map((it) => (
          <button
            key={`${it.kind}/${it.id}`}
            type="button"
            className="vdl-menu-row"
            onClick={() => props.onChoose(it)}
          >
            <span className="vdl-menu-tag">{it.kind === 'checklist' ? 'List' : 'Doc'}</span>
            <span className="vdl-menu-label">{it.name}</span>
          </button>
        ))
      )}
    </Popover>
  );
}

export function DiagramMenu(props: {
  anchor: HTMLElement;
  diagrams: readonly { id: string; name?: string }[];
  onNew: () => void;
  onPlace: (drawing: { id: string; name: string }) => void;
  onClose: () => void;
}) {
  return (
    <Popover
      style={alignRight(props.anchor, 240)}
      onClose={props.onClose}
      anchor={props.anchor}
      label="Diagram"
    >
      <button type="button" className="vdl-menu-row" onClick={props.onNew}>
        New diagram…
      </button>
      <div className="vdl-menu-heading">Use existing</div>
      {props.diagrams.map((d) => (
        <button
          key={d.id}
          type="button"
          className="vdl-menu-row"
          onClick={() => props.onPlace({ id: d.id, name: d.name ?? '' })}
        >
          {d.name}
        </button>
      ))}
    </Popover>
  );
}
