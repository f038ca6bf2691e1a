// The parts of a folder's heading row in the sidebar (the project's folders, a linked
// folder, a subfolder): the chevron that shows whether it is folded, and its small tool
// buttons, whose click does not also fold the row it sits in.
import type { ReactNode } from 'react';
import { Icon } from './icons';

export function FoldChevron({ folded }: { folded: boolean }) {
  return (
    <span className="vdl-chevron">
      <Icon name={folded ? 'chevron-right' : 'chevron-down'} size={12} />
    </span>
  );
}

/** A small icon button on a folder's heading: `title` is its tooltip, `label` its name
 *  (the tooltip when not given). */
export function FolderTool(props: {
  title: string;
  label?: string;
  onClick: () => void;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      className="vdl-icon-button"
      title={props.title}
      aria-label={props.label ?? props.title}
      onClick={(e) => {
        e.stopPropagation();
        props.onClick();
      }}
    >
      {props.children}
    </button>
  );
}
