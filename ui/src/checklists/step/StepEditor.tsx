// The editor that opens in a step row: its explanation, its resources, Done and Delete.
// Ctrl+Enter (⌘Enter on a Mac) or Escape anywhere inside closes it, and the focus goes
// back to the step. Its one "Done editing" also finishes the resources it holds.
import { useEffect, useRef } from 'react';
import { Icon } from '../../kit/icons';
import { setStepDetails, setStepResources } from '../edit';
import { allSteps } from '../logic';
import type { PageActions } from '../pageActions';
import { ExplanationEditor, isDoneChord } from '../parts';
import type { Step } from '../types';

export function StepEditor({
  step,
  initialCursor,
  act,
}: {
  step: Step;
  initialCursor?: number;
  act: PageActions;
}) {
  // Closing hands the focus back to the step's edit button, not to the top of the window.
  const frame = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const row = frame.current?.closest('[data-vdl="step"]');
    return () => {
      window.requestAnimationFrame(() => {
        const lost = !document.activeElement || document.activeElement === document.body;
        if (lost && row?.isConnected)
          row.querySelector<HTMLElement>('button[aria-label="Edit step"]')?.focus();
      });
    };
  }, []);
  return (
    <div
      className="vdl-step-editor"
      ref={frame}
      onKeyDown={(e) => {
        // Escape closes the editor unless something inside (a box, a menu, the text's
        // own selections) has used it.
        if (isDoneChord(e) || (e.key === 'Escape' && !e.defaultPrevented)) {
          e.preventDefault();
          act.closeEditor();
        }
      }}
    >
      <ExplanationEditor
        value={step.details ?? ''}
        placeholder="Add more detail volunteers might need… (supports Markdown: headings, bullets, bold, links, images)"
        initialCursor={initialCursor}
        onChange={(text) => act.edit((c) => setStepDetails(c, step.id, text))}
      />
      {act.resourcesBlock(
        step.resources ?? [],
        (change) =>
          act.edit((c) => {
            // A change that changes nothing (closing with no blank link) sends nothing.
            const now = allSteps(c).find((t) => t.id === step.id);
            if (!now) return c;
            const list = now.resources ?? [];
            const next = change(list);
            return next === list ? c : setStepResources(c, step.id, next);
          }),
        true,
      )}
      <div className="vdl-editor-row">
        <button type="button" className="vdl-small-button" onClick={act.closeEditor}>
          Done editing
        </button>
        <span className="vdl-spacer" />
        <button
          type="button"
          className="vdl-small-button vdl-danger"
          title="Delete this step"
          onClick={() => act.removeStep(step.id)}
        >
          <Icon name="bin" size={13} /> Delete
        </button>
      </div>
    </div>
  );
}
