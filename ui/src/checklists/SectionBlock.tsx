// One section of the checklist page: its head (grip, check-all box, name, fold, tools,
// count) when the checklist is headed, its numbered steps, and the field that adds a step.
import {
  useEffect,
  useRef,
  useState,
  type DragEvent as ReactDragEvent,
  type MouseEvent as ReactMouseEvent,
} from 'react';
import { Icon } from '../kit/icons';
import { addStep, renameSection, unpack } from './edit';
import { Grip } from './Grip';
import { Chevron, TickMark } from './icons';
import { headClick, isInteractive } from './keys';
import { checkAllState, isBlank } from './logic';
import type { PageActions } from './pageActions';
import { RenameField } from '../kit/RenameField';
import { usePinnedHead } from '../kit/pinnedHead';
import type { Section } from './types';

export interface SectionBlockProps {
  section: Section;
  headed: boolean;
  /** The checklist's only section (it can be unpacked). */
  only: boolean;
  first: number;
  done: Set<string>;
  dragging: boolean;
  dropBefore: boolean;
  onDragOver: (e: ReactDragEvent<HTMLElement>) => void;
  onDrop: (e: ReactDragEvent) => void;
  onFold: (folded: boolean) => void;
  act: PageActions;
  children: JSX.Element[];
}

export function SectionBlock({
  section,
  headed,
  only,
  done,
  dragging,
  dropBefore,
  onDragOver,
  onDrop,
  onFold,
  act,
  children,
}: SectionBlockProps) {
  const total = section.tasks.length;
  const count = section.tasks.filter((t) => done.has(t.id)).length;
  const state = checkAllState(count, total);
  const box = useRef<HTMLInputElement>(null);
  const [renaming, setRenaming] = useState(false);
  const [adding, setAdding] = useState('');
  // A headed section's head pins under the page head, and its step heads pin below it.
  const { page: sectionEl, head: headEl } = usePinnedHead<HTMLElement>(
    Math.floor,
    '--vdl-section-pinned',
    headed,
  );
  useEffect(() => {
    if (box.current) box.current.indeterminate = state.indeterminate;
  });
  const add = () => {
    if (isBlank(adding)) return;
    act.edit((c) => addStep(c, section.id, adding));
    setAdding('');
  };
  const name = section.name.trim();
  const content = (
    <>
      {total === 0 ? (
        <p className="vdl-empty-section">No steps in this section yet.</p>
      ) : (
        <ol className="vdl-steps">{children}</ol>
      )}
      <div className="vdl-add-row">
        <input
          className="vdl-field"
          value={adding}
          placeholder={headed ? `Add a step to ${section.name}…` : 'Add a step…'}
          aria-label={headed ? `Add a step to ${section.name}` : 'Add a step'}
          onChange={(e) => setAdding(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              add();
            }
          }}
        />
        <button type="button" className="vdl-small-button" disabled={isBlank(adding)} onClick={add}>
          Add
        </button>
      </div>
    </>
  );
  const cls = `vdl-section${headed ? ' vdl-head-pins' : ''}${dragging ? ' vdl-dragging' : ''}${dropBefore ? ' vdl-drop-before' : ''}`;
  const open = !section.collapsed || renaming;
  const onHeadClick = (e: ReactMouseEvent<HTMLElement>) => {
    const does = headClick(isInteractive(e.target, e.currentTarget), !renaming);
    if (does === 'pass') return;
    e.preventDefault();
    if (does === 'fold') onFold(!section.collapsed);
  };
  const stopClick = (e: ReactMouseEvent) => {
    e.preventDefault();
    e.stopPropagation();
  };
  return (
    <section
      className={cls}
      data-vdl="section"
      data-id={section.id}
      ref={sectionEl}
      onDragOver={onDragOver}
      onDrop={onDrop}
    >
      {headed ? (
        <details data-vdl="section-fold" open={open}>
          <summary
            className="vdl-section-head"
            ref={headEl}
            title={renaming ? undefined : open ? 'Collapse section' : 'Expand section'}
            onClick={onHeadClick}
          >
            <Grip
              what="section"
              onDragStart={(e) => act.startDrag(e, { kind: 'section', id: section.id }, sectionEl.current)}
              onDragEnd={act.endDrag}
            />
            <label className="vdl-check-all">
              <input
                ref={box}
                type="checkbox"
                data-vdl="check-all"
                checked={state.checked}
                disabled={state.disabled}
                title={state.checked ? 'Uncheck every step here' : 'Check every step here'}
                aria-label={`Mark every step in ${name || 'this section'}`}
                onChange={() =>
                  act.toggleTasks(
                    section.tasks.map((t) => t.id),
                    !state.checked,
                  )
                }
              />
              <span className="vdl-check-face" aria-hidden="true">
                <TickMark />
              </span>
            </label>
            <RenameField
              text={section.name}
              shown={name || 'Name this section'}
              title={name ? 'Click to rename' : 'Click to name this section'}
              className={name ? 'vdl-section-name' : 'vdl-section-name vdl-placeholder'}
              onCommit={(text) => act.edit((c) => renameSection(c, section.id, text))}
              onOpenChange={setRenaming}
              fieldLabel="Section name"
            />
            {!renaming && <Chevron className="vdl-section-chevron" />}
            <span className="vdl-tools">
              {only && (
                <button
                  type="button"
                  className="vdl-small-button vdl-unpack"
                  title="Take this heading off — the steps stay, in order"
                  onClick={(e) => {
                    stopClick(e);
                    act.edit((c) => unpack(c, section.id));
                  }}
                >
                  Unpack
                </button>
              )}
              <button
                type="button"
                className="vdl-icon-button vdl-hover-tool"
                title="Delete section"
                aria-label="Delete section"
                onClick={(e) => {
                  stopClick(e);
                  act.removeSection(section.id);
                }}
              >
                <Icon name="bin" size={13} />
              </button>
            </span>
            <span
              className="vdl-section-count"
              data-vdl="section-count"
              data-complete={state.checked ? '' : undefined}
            >
              {count}/{total}
            </span>
          </summary>
          {content}
        </details>
      ) : (
        content
      )}
    </section>
  );
}
