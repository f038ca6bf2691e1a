// The pinned head of the checklist page: the name (renamed in place), the window and
// export buttons, and the meta row with the tally, Uncheck all and the details switch.
import type { Ref } from 'react';
import { Icon } from '../kit/icons';
import { PageHeadActions } from '../kit/PageHeadActions';
import { MetaRow } from './blocks';
import { RenameField } from '../kit/RenameField';

export interface PageHeadProps {
  name: string;
  onRename: (text: string) => void;
  /** The checklist was just made: its name opens ready to rename. */
  fresh?: boolean;
  ticks: boolean[];
  detailsShown: boolean;
  onUncheckAll: () => void;
  onToggleDetails: () => void;
  /** Main window: hand the page to a window of its own. */
  openPopout?: () => void;
  /** Pop-out window: back to the main window; `waiting` is the text shown while it waits. */
  popIn?: { onClick: () => void; waiting?: string };
  onExport: () => void;
  headRef: Ref<HTMLElement>;
}

export function PageHead(props: PageHeadProps) {
  return (
    <header className="vdl-page-head" data-vdl="page-head" ref={props.headRef}>
      <div className="vdl-head-row">
        <h1 className="vdl-title" data-vdl="title">
          <RenameField
            text={props.name}
            title="Click to rename"
            className="vdl-title-rename"
            icon={<Icon name="pencil" size={14} />}
            onCommit={props.onRename}
            fieldLabel="Checklist name"
            startOpen={props.fresh}
          />
        </h1>
        <PageHeadActions
          popOut={props.openPopout}
          popIn={props.popIn}
          exportLabel="Export HTML"
          exportTitle="Export as a web page anyone can open"
          onExport={props.onExport}
        />
      </div>
      <MetaRow
        ticks={props.ticks}
        detailsShown={props.detailsShown}
        onUncheckAll={props.onUncheckAll}
        onToggleDetails={props.onToggleDetails}
      />
    </header>
  );
}
