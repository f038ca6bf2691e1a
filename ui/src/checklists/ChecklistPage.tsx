// The in-app checklist page: a pinned head with the tally, the description and
// resources, then the sections of numbered steps that are ticked as work goes on.
// It is also where a checklist is written: names, steps, explanations, resources and
// order are all edited in place, each edit handed to the library at once. This file
// puts the page together; the edit queue and undo (useChecklistEdits), reordering
// (useReorder), links and pictures (usePageLinks), the head (PageHead), sections
// (SectionBlock) and rows (step/) live beside it.
import {
  useEffect,
  useMemo,
  useRef,
  useState,
  type ComponentType,
  type DragEvent as ReactDragEvent,
} from 'react';
import { Notice } from '../kit/Notice';
import { usePageExport } from '../kit/PageHeadActions';
import { usePinnedHead } from '../kit/pinnedHead';
import type { LinkOpeners } from '../docs/prose/links';
import type { ResourceEntry } from './blocks';
import { DescriptionBlock } from './DescriptionBlock';
import { addSection, renameChecklist, setChecklistResources, setDescription, withAttached } from './edit';
import { apple } from '../kit/platform';
import { editKeyStep, undoesOffer } from './keys';
import {
  allSteps,
  currentRun,
  detailsShown,
  firstNumbers,
  isHeaded,
  pressDetails,
  resourceLabel,
  resourceNote,
  resourceTooltip,
  tickedSet,
  ticks as ticksOf,
  withSectionFolded,
  type DetailsPulse,
} from './logic';
import type { Drag, PageActions } from './pageActions';
import { PageHead } from './PageHead';
import { typingIn } from './parts';
import { ResourcesBlock, type ProjectFile, type ResourcesUpdate } from './ResourcesBlock';
import { SectionBlock } from './SectionBlock';
import { StepRow } from './step/StepRow';
import type { Checklist, ItemRef, Project, Resource, ResourceKind, Run } from './types';
import { useChecklistEdits } from './useChecklistEdits';
import { usePageLinks } from './usePageLinks';
import { useFreshItem } from '../library/fresh';
import { useReorder } from './useReorder';
import { useKeyboardReorder } from './useKeyboardReorder';
import { PastRun } from './runs/PastRun';
import { RunBar } from './runs/RunBar';
import { useRunHistory, type RunActions } from './runs/useRunHistory';

export interface ChecklistPageSettings {
  /** New step rows start with their explanation open. */
  stepsOpen: boolean;
  /** Pictures are shown (new rows and the description). */
  pictures: boolean;
}

export interface ChecklistPageProps {
  project: Project;
  checklist: Checklist;
  /** The current run; by default the project's latest run of this checklist. */
  run?: Run;
  settings: ChecklistPageSettings;
  toggleTasks: (taskIds: string[], done: boolean) => void | Promise<unknown>;
  updateChecklist: (checklist: Checklist) => void | Promise<unknown>;
  navigate: (item: ItemRef) => void;
  /** Main window: hand the page to a window of its own. */
  openPopout?: () => void;
  /** Pop-out window: back to the main window; `waiting` is the text shown while it waits. */
  popIn?: { onClick: () => void; waiting?: string };
  /** Opens the export panel; resolves with the path written, or nothing. */
  exportPage?: () => Promise<string | null | undefined> | void;
  /** Shows a file in the in-app viewer (pictures, videos, PDF files). */
  openViewer?: LinkOpeners['openViewer'];
  /** Opens a drawing placed on the page, by its drawing id ("diagram-…"). */
  openDiagram?: (drawingId: string) => void;
  /** The project's files with their place labels, offered by "+ File". */
  projectFiles?: ProjectFile[];
  /** A file is being dragged over the window (or a file row of the sidebar). */
  fileDrag?: boolean;
  /** The shared attach zone, shown over blocks and rows while a file is dragged. */
  AttachZone?: ComponentType<AttachZoneProps>;
  /** Run history: starting a new run, past runs shown read-only, deleting one. */
  runs?: RunActions;
}

/** What the page asks of the attach zone: its label, and where accepted files go. */
export interface AttachZoneProps {
  label: string;
  /** The files already here, which the zone leaves out. */
  attached: Resource[];
  onAttach: (files: Resource[]) => void;
}

export function ChecklistPage(props: ChecklistPageProps) {
  const { project, checklist, settings } = props;
  const run = props.run ?? currentRun(project, checklist.id);
  const latest = useRef(props);
  latest.current = props;

  const steps = useMemo(() => allSteps(checklist), [checklist]);
  const done = useMemo(() => tickedSet(run), [run]);
  const ticks = useMemo(() => ticksOf(steps, done), [steps, done]);
  const headed = isHeaded(checklist);
  const numbers = firstNumbers(checklist.sections);
  const [pulse, setPulse] = useState<DetailsPulse>({ count: 0, shown: false });
  const shown = detailsShown(pulse, settings.stepsOpen);

  // Editing state of the page.
  const [editing, setEditing] = useState<{ id: string; cursor?: number } | null>(null);
  const [description, setDescriptionOpen] = useState<{ cursor?: number } | null>(null);
  const hovered = useRef<string | null>(null);
  const fresh = useFreshItem('checklist', props.checklist.id);

  const { edit, current, offer, offerMoveUndo, removeStep, removeSection, undo, dismiss } =
    useChecklistEdits(latest);
  const reorder = useReorder(checklist, current, edit);
  const moveKeys = useKeyboardReorder(checklist, current, edit, offerMoveUndo);
  const history = useRunHistory(props.runs, project, checklist);
  const { drag, stepTarget, sectionTarget } = reorder;

  // The head's height is the pinned height: step heads and scrolled-to headings stop below it.
  const { page, head } = usePinnedHead(Math.floor);

  const { notice, exportNow } = usePageExport(() => latest.current.exportPage?.());

  // E over a step row opens its editor, unless the keys are going into a field.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const id = editKeyStep(e, typingIn(document.activeElement), hovered.current);
      if (!id) return;
      e.preventDefault();
      setEditing((cur) => (cur?.id === id ? cur : { id }));
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  // Ctrl+Z (⌘Z) outside a text field, while the undo bar shows, is the bar's Undo.
  const undoBar = useRef({ offer, undo });
  undoBar.current = { offer, undo };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const bar = undoBar.current;
      if (!undoesOffer(e, typingIn(document.activeElement), !!bar.offer, apple)) return;
      e.preventDefault();
      bar.undo();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const { onLinkClick, openOne, pictureHandlers } = usePageLinks(latest, current, edit);

  // One stable object for the rows; its members are refreshed on every render.
  const actionsRef = useRef({} as PageActions);
  Object.assign(actionsRef.current, {
    edit,
    toggleTasks: (ids: string[], d: boolean) => void latest.current.toggleTasks(ids, d),
    openEditor: (id: string, cursor?: number) => setEditing({ id, cursor }),
    closeEditor: () => setEditing(null),
    removeStep: async (stepId: string) => {
      if (await removeStep(stepId)) setEditing((e) => (e?.id === stepId ? null : e));
    },
    removeSection: (sectionId: string) => void removeSection(sectionId),
    onLinkClick,
    pictureHandlers,
    resourceEntries: (resources: Resource[]): ResourceEntry[] =>
      resources.map((r) => ({
        key: r.id,
        kind: r.kind as ResourceKind,
        label: resourceLabel(r, latest.current.project),
        note: resourceNote(r.kind as ResourceKind),
        title: resourceTooltip(r),
        onClick: () => openOne(r),
      })),
    attachZone: (label: string, held: Resource[], onAttach: (files: Resource[]) => void) => {
      const Zone = latest.current.AttachZone;
      // Mounted even between drags: the zone hides itself, and its "already here"
      // notice outlives the drag that a drop from the computer ends.
      return Zone ? <Zone label={label} attached={held} onAttach={onAttach} /> : null;
    },
    resourcesBlock: (resources: Resource[], update: ResourcesUpdate, inEditor?: boolean) => (
      <div className="vdl-attach-host">
        {actionsRef.current.attachZone('Drop to attach here', resources, (files) =>
          update((l) => withAttached(l, files)),
        )}
        <ResourcesBlock
          resources={resources}
          update={update}
          items={latest.current.project}
          project={latest.current.project}
          currentId={latest.current.checklist.id}
          projectFiles={latest.current.projectFiles ?? defaultProjectFiles(latest.current.project)}
          open={openOne}
          inEditor={inEditor}
        />
      </div>
    ),
    hover: (id: string | null) => {
      hovered.current = id;
    },
    startDrag: (e: ReactDragEvent, d: Drag, row: Element | null) => reorder.startDrag(e, d, row),
    endDrag: () => reorder.endDrag(),
  } satisfies PageActions);
  const act = actionsRef.current;

  // Names of the project's items, so that rows whose resources name them follow renames.
  const itemNames = useMemo(
    () => [...project.docs, ...project.checklists].map((i) => `${i.id}\u0000${i.name}`).join('\u0001'),
    [project.docs, project.checklists],
  );

  const lastSection = checklist.sections[checklist.sections.length - 1];

  return (
    <div
      className={`vdl-checklist-page${drag ? ` vdl-dragging-${drag.kind}` : ''}${history.viewing ? ' vdl-past-run-shown' : ''}`}
      ref={page}
      data-checklist={checklist.id}
      onDragStart={reorder.onPageDragStart}
      onKeyDown={moveKeys.onKeyDown}
    >
      <PageHead
        fresh={fresh}
        headRef={head}
        name={checklist.name}
        onRename={(text) => edit((c) => renameChecklist(c, text))}
        ticks={ticks}
        detailsShown={shown}
        onUncheckAll={() =>
          latest.current.toggleTasks(
            steps.map((s) => s.id),
            false,
          )
        }
        onToggleDetails={() => {
          const next = pressDetails(pulse, latest.current.settings.stepsOpen);
          if (!next.shown) setEditing(null);
          setPulse(next);
        }}
        openPopout={props.openPopout}
        popIn={props.popIn}
        onExport={exportNow}
      />
      <RunBar history={history} ticks={ticks.filter(Boolean).length} />
      {history.viewing && (
        <PastRun
          checklist={checklist}
          run={history.viewing}
          summary={history.viewingSummary}
          onBack={() => history.view(null)}
        />
      )}

      <DescriptionBlock
        text={checklist.description}
        editing={description}
        setEditing={setDescriptionOpen}
        onChange={(text) => edit((c) => setDescription(c, text))}
        pictures={settings.pictures}
        onLinkClick={onLinkClick}
        pictureHandlers={pictureHandlers('description')}
      />
      {act.resourcesBlock(checklist.resources ?? [], (change) =>
        edit((c) => setChecklistResources(c, change(c.resources ?? []))),
      )}

      {drag?.kind === 'section' && (
        <div
          className={`vdl-section-strip vdl-strip-first${sectionTarget?.before === checklist.sections[0]?.id ? ' vdl-drop-before' : ''}`}
          onDragOver={(e) => reorder.overStrip(e, checklist.sections[0]?.id ?? null)}
          onDrop={reorder.drop}
        />
      )}
      {checklist.sections.map((section, i) => (
        <SectionBlock
          key={section.id}
          section={section}
          headed={headed}
          only={checklist.sections.length === 1}
          first={numbers[i]}
          done={done}
          dragging={drag?.id === section.id}
          dropBefore={sectionTarget?.before === section.id}
          onDragOver={(e) => reorder.overSection(e, section)}
          onDrop={reorder.drop}
          act={act}
          onFold={(folded) => edit((c) => withSectionFolded(c, section.id, folded))}
        >
          {section.tasks.map((step, j) => (
            <StepRow
              key={step.id}
              step={step}
              sectionId={section.id}
              number={numbers[i] + j}
              ticked={done.has(step.id)}
              pulse={pulse}
              stepsOpen={settings.stepsOpen}
              pictures={settings.pictures}
              editorOpen={editing?.id === step.id}
              initialCursor={editing?.id === step.id ? editing.cursor : undefined}
              dragging={drag?.id === step.id}
              dropBefore={stepTarget?.sectionId === section.id && stepTarget.beforeId === step.id}
              dropAfter={
                stepTarget?.sectionId === section.id &&
                stepTarget.beforeId === null &&
                j === section.tasks.length - 1
              }
              itemNames={itemNames}
              fileDrag={!!props.fileDrag}
              act={act}
            />
          ))}
        </SectionBlock>
      ))}
      <div
        className={`vdl-section-strip vdl-strip-last${sectionTarget && sectionTarget.before === null ? ' vdl-drop-before' : ''}`}
        onDragOver={(e) => reorder.overStrip(e, null)}
        onDrop={reorder.drop}
      />
      {lastSection && (
        <button type="button" className="vdl-add-button vdl-add-section" onClick={() => edit(addSection)}>
          + Add section
        </button>
      )}

      {offer && (
        <div className="vdl-undo-bar" role="status">
          <span>
            {offer.verb} {offer.words}.
          </span>
          <button type="button" className="vdl-small-button" onClick={undo}>
            Undo
          </button>
          <button type="button" className="vdl-icon-button" aria-label="Dismiss" onClick={dismiss}>
            ✕
          </button>
        </div>
      )}
      <Notice text={notice} />
    </div>
  );
}

/** Until the files panel offers its list: the project's own files. */
function defaultProjectFiles(project: Project): ProjectFile[] {
  return (project.files ?? [])
    .filter((f) => f.kind === 'file')
    .map((resource) => ({ resource, where: 'Project' }));
}
