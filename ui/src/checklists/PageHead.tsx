// The pinned head of the checklist page: the name (renamed in place), the window and
// export buttons, and the meta row with the tally, Uncheck all and the details switch.
import type { Ref } from 'react';
import { Icon } from '../kit/icons';
import { shortcut } from '../kit/platform';
import { MetaRow } from './blocks';
import { PopInIcon, PopOutIcon } from './icons';
import { RenameField } from './parts';

export interface PageHeadProps {
  name: string;
  onRename: (text: string) => void;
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
          />
        </h1>
        <div className="vdl-actions">
          {props.openPopout && (
            <button
              type="button"
              className="vdl-icon-button"
              title={`Open in a new window (${shortcut('N', { shift: true })})`}
              aria-label="Open in new window"
              onClick={props.openPopout}
            >
              <PopOutIcon />
            </button>
          )}
          {props.popIn && (
            <button
              type="button"
              className="vdl-icon-button"
              title={props.popIn.waiting ?? 'Back to the main window'}
              aria-label="Back to the main window"
              disabled={!!props.popIn.waiting}
              onClick={props.popIn.onClick}
            >
              <PopInIcon />
            </button>
          )}
          <button
            type="button"
            className="vdl-small-button"
            title="Export as a web page anyone can open"
            onClick={props.onExport}
          >
            Export HTML
          </button>
        </div>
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
