// The first row of a page's head (a checklist, a doc): the page's name as the title,
// renamed in place with a click, and the page's buttons at the right (`PageHeadActions`).
import { Icon } from './icons';
import { PageHeadActions, type PageHeadActionsProps } from './PageHeadActions';
import { RenameField } from './RenameField';

export interface PageTitleRowProps extends PageHeadActionsProps {
  name: string;
  onRename: (name: string) => void;
  /** The rename field's accessible name ("Checklist name", "Doc name"). */
  fieldLabel: string;
  /** The pencil's size beside the name. */
  iconSize: number;
  /** The page was just made: its name opens ready to rename. */
  fresh?: boolean;
}

export function PageTitleRow({ name, onRename, fieldLabel, iconSize, fresh, ...actions }: PageTitleRowProps) {
  return (
    <div className="vdl-head-row">
      <h1 className="vdl-title" data-vdl="title">
        <RenameField
          text={name}
          title="Click to rename"
          className="vdl-title-rename"
          icon={<Icon name="pencil" size={iconSize} />}
          onCommit={onRename}
          fieldLabel={fieldLabel}
          startOpen={fresh}
        />
      </h1>
      <PageHeadActions {...actions} />
    </div>
  );
}
