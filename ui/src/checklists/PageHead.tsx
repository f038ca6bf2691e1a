// The pinned head of the checklist page: the name (renamed in place), the window and
// export buttons, and the meta row with the tally, Uncheck all and the details switch.
import type { Ref } from 'react';
import { PageTitleRow } from '../kit/PageTitleRow';
import { MetaRow } from './blocks';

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
      <PageTitleRow
        name={props.name}
        onRename={props.onRename}
        fieldLabel="Checklist name"
        iconSize={14}
        fresh={props.fresh}
        popOut={props.openPopout}
        popIn={props.popIn}
        exportLabel="Export HTML"
        exportTitle="Export as a web page anyone can open"
        onExport={props.onExport}
      />
      <MetaRow
        ticks={props.ticks}
        detailsShown={props.detailsShown}
        onUncheckAll={props.onUncheckAll}
        onToggleDetails={props.onToggleDetails}
      />
    </header>
  );
}
