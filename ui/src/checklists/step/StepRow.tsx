// One numbered step of the checklist page: its head (grip, tick box, title, fold arrow,
// picture switch, edit button), then its explanation or its editor, its resources, and
// the attach zone while a file is dragged over the window.
import { memo, useRef, type MouseEvent as ReactMouseEvent } from 'react';
import { Icon } from '../../kit/icons';
import { ProseView } from '../../docs/prose/ProseView';
import { PictureSwitch, ResourcesList } from '../blocks';
import { renameStep, setStepResources, withAttached } from '../edit';
import { Grip } from '../Grip';
import { Chevron, TickMark } from '../icons';
import { headClick, isInteractive } from '../keys';
import { allSteps, hasPictureReference, isBlank, type DetailsPulse } from '../logic';
import type { PageActions } from '../pageActions';
import { RenameField } from '../../kit/RenameField';
import type { Step } from '../types';
import { StepEditor } from './StepEditor';
import { useStepFold } from './useStepFold';

export interface StepRowProps {
  step: Step;
  sectionId: string;
  number: number;
  ticked: boolean;
  pulse: DetailsPulse;
  stepsOpen: boolean;
  pictures: boolean;
  editorOpen: boolean;
  initialCursor?: number;
  dragging: boolean;
  dropBefore: boolean;
  dropAfter: boolean;
  /** Changes when an item a resource may name is renamed. */
  itemNames: string;
  fileDrag: boolean;
  act: PageActions;
}

// Rows are redrawn only when their own step, number, tick or state changed, so typing
// in one step of a long checklist redraws that row and not the others.
export const StepRow = memo(function StepRow(props: StepRowProps) {
  const { step, number, ticked, pulse, editorOpen, act } = props;
  const { open, toggleOpen, picturesShown, togglePictures, renaming, setRenaming } = useStepFold(
    pulse,
    props.stepsOpen,
    props.pictures,
    editorOpen,
  );
  const row = useRef<HTMLLIElement>(null);
  const hasDetails = !isBlank(step.details);
  const foldable = hasDetails && !editorOpen;
  const withPictures = foldable && hasPictureReference(step.details);
  const onHeadClick = (e: ReactMouseEvent<HTMLElement>) => {
    const does = headClick(isInteractive(e.target, e.currentTarget), foldable && !renaming);
    if (does === 'pass') return;
    e.preventDefault();
    if (does === 'fold') toggleOpen();
  };
  const title = step.title;
  const footer = !editorOpen && step.resources && step.resources.length > 0;
  const cls = `vdl-step${props.dragging ? ' vdl-dragging' : ''}${props.dropBefore ? ' vdl-drop-before' : ''}${props.dropAfter ? ' vdl-drop-after' : ''}`;
  return (
    <li
      ref={row}
      className={cls}
      data-vdl="step"
      data-id={step.id}
      data-task-id={step.id}
      data-done={ticked ? '' : undefined}
      onMouseEnter={() => act.hover(step.id)}
      onMouseLeave={() => act.hover(null)}
    >
      <details data-vdl="step-fold" open={editorOpen || (foldable && open)}>
        <summary
          className={foldable ? 'vdl-step-head vdl-foldable' : 'vdl-step-head'}
          title={foldable && !renaming ? (open ? 'Hide the explanation' : 'Show the explanation') : undefined}
          onClick={onHeadClick}
        >
          <Grip
            what="step"
            onDragStart={(e) =>
              act.startDrag(e, { kind: 'step', id: step.id, from: props.sectionId }, row.current)
            }
            onDragEnd={act.endDrag}
          />
          <label className="vdl-step-check">
            <input
              type="checkbox"
              data-vdl="step-check"
              checked={ticked}
              aria-label={`Mark “${title}” done`}
              onChange={() => act.toggleTasks([step.id], !ticked)}
            />
            <span className="vdl-step-face" aria-hidden="true">
              {ticked ? <TickMark /> : number}
            </span>
          </label>
          <span className="vdl-step-title">
            <RenameField
              text={title}
              title="Click to rename this step"
              fieldLabel="Step title"
              onCommit={(text) => act.edit((c) => renameStep(c, step.id, text))}
              onOpenChange={setRenaming}
            />
          </span>
          {foldable && (
            <span className="vdl-arrow" data-vdl="arrow">
              <Chevron />
            </span>
          )}
          <span className="vdl-tools">
            {withPictures && open && <PictureSwitch hidden={!picturesShown} onToggle={togglePictures} />}
            <span className="vdl-spacer" />
            <button
              type="button"
              className="vdl-icon-button vdl-step-edit"
              title={editorOpen ? 'Close the editor' : 'Edit step'}
              aria-label={editorOpen ? 'Close the editor' : 'Edit step'}
              aria-pressed={editorOpen}
              onClick={(e) => {
                e.preventDefault();
                e.stopPropagation();
                if (editorOpen) act.closeEditor();
                else act.openEditor(step.id);
              }}
            >
              <Icon name="pencil" size={13} />
            </button>
          </span>
        </summary>
        {editorOpen ? (
          <div className="vdl-step-body" data-vdl="step-body">
            <StepEditor step={step} initialCursor={props.initialCursor} act={act} />
          </div>
        ) : (
          foldable && (
            <div className="vdl-step-body" data-vdl="step-body">
              <ProseView
                className="explanation"
                content={step.details ?? ''}
                resolveImage="host"
                pictures={picturesShown}
                onLinkClick={act.onLinkClick}
                {...act.pictureHandlers(step.id)}
                onSourceClick={(o) => act.openEditor(step.id, o)}
              />
            </div>
          )
        )}
      </details>
      {footer && (
        <div className="vdl-step-footer" data-vdl="step-footer">
          <ResourcesList entries={act.resourceEntries(step.resources)} />
        </div>
      )}
      {!editorOpen &&
        act.attachZone('Drop to attach to this step', step.resources ?? [], (files) =>
          act.edit((c) => {
            const now = allSteps(c).find((t) => t.id === step.id);
            return now ? setStepResources(c, step.id, withAttached(now.resources ?? [], files)) : c;
          }),
        )}
    </li>
  );
});
