// The in-app checklist page: a pinned head with the tally, the description and
// resources, then the sections of numbered steps that are ticked as work goes on.
// It is also where a checklist is written: names, steps, explanations, resources and
// order are all edited in place, each edit handed to the library at once.
import { shortcut } from '../app/platform';
import {
  memo,
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ComponentType,
  type DragEvent as ReactDragEvent,
  type MouseEvent as ReactMouseEvent,
} from 'react';
import { Icon } from '../kit/icons';
import { usePinnedHead } from '../kit/pinnedHead';
import { ProseView } from '../docs/prose/ProseView';
import { openMarkdownLink, openResource, pictureText, type LinkOpeners } from '../docs/prose/links';
import { dialog } from '../host/dialog';
import { MetaRow, PictureSwitch, ResourcesList, type ResourceEntry } from './blocks';
import {
  addSection,
  addStep,
  deleteSection,
  deleteSectionQuestion,
  deletedSectionWords,
  deletedStepWords,
  deleteStep,
  deleteStepQuestion,
  moveSection,
  moveStep,
  renameChecklist,
  renameSection,
  renameStep,
  sectionBeforePointer,
  sectionDropChangesNothing,
  setChecklistResources,
  setDescription,
  setStepDetails,
  setStepResources,
  stepBeforePointer,
  stepDropChangesNothing,
  unpack,
  withAttached,
  type Question,
  type StepTarget,
} from './edit';
import { Chevron, GripIcon, PopInIcon, PopOutIcon, TickMark } from './icons';
import {
  allSteps,
  checkAllState,
  currentRun,
  detailsShown,
  firstNumbers,
  hasPictureReference,
  isBlank,
  isHeaded,
  pressDetails,
  resourceLabel,
  resourceNote,
  resourceTooltip,
  ticks as ticksOf,
  withSectionFolded,
  type DetailsPulse,
} from './logic';
import { ExplanationEditor, isDoneChord, RenameField, typingIn } from './parts';
import { ResourcesBlock, type ProjectFile, type ResourcesUpdate } from './ResourcesBlock';
import type { ResourceKind } from './types';
import type { Checklist, ItemRef, Project, Resource, Run, Section, Step } from './types';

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
}

/** What the page asks of the attach zone: its label, and where accepted files go. */
export interface AttachZoneProps {
  label: string;
  /** The files already here, which the zone leaves out. */
  attached: Resource[];
  onAttach: (files: Resource[]) => void;
}

/** Seconds the undo offer stays after the last deletion. */
const UNDO_MS = 12000;

type Drag = { kind: 'step'; id: string; from: string } | { kind: 'section'; id: string };
type Target = { kind: 'step'; to: StepTarget } | { kind: 'section'; before: string | null };

function isInteractive(target: EventTarget | null, stop: Element): boolean {
  for (let e = target instanceof Element ? target : null; e && e !== stop; e = e.parentElement) {
    if (/^(INPUT|BUTTON|LABEL|A|TEXTAREA|SELECT)$/.test(e.tagName)) return true;
  }
  return false;
}

async function confirm(q: Question): Promise<boolean> {
  const pressed = await dialog.message(q.message, {
    title: q.title,
    kind: 'warning',
    buttons: { ok: q.ok, cancel: q.cancel },
  });
  return pressed === q.ok;
}

interface PictureHandlers {
  onImageResize: (target: string, width: number | null) => void;
  onImageRemove: (target: string) => void;
  onDiagramEdit?: (target: string) => void;
}

/** What rows and sections call back into; one stable object whose members follow the page. */
interface PageActions {
  edit: (change: (c: Checklist) => Checklist) => void;
  toggleTasks: (ids: string[], done: boolean) => void;
  openEditor: (stepId: string, cursor?: number) => void;
  closeEditor: () => void;
  removeStep: (stepId: string) => void;
  removeSection: (sectionId: string) => void;
  onLinkClick: (href: string) => void;
  pictureHandlers: (place: string) => PictureHandlers;
  resourceEntries: (resources: Resource[]) => ResourceEntry[];
  resourcesBlock: (resources: Resource[], update: ResourcesUpdate) => JSX.Element;
  attachZone: (label: string, held: Resource[], onAttach: (files: Resource[]) => void) => JSX.Element | null;
  hover: (stepId: string | null) => void;
  startDrag: (e: ReactDragEvent, drag: Drag, row: Element | null) => void;
  endDrag: () => void;
}

export function ChecklistPage(props: ChecklistPageProps) {
  const { project, checklist, settings } = props;
  const run = props.run ?? currentRun(project, checklist.id);
  const latest = useRef(props);
  latest.current = props;

  const steps = useMemo(() => allSteps(checklist), [checklist]);
  const done = useMemo(() => new Set(run?.done ?? []), [run]);
  const ticks = useMemo(() => ticksOf(steps, done), [steps, done]);
  const headed = isHeaded(checklist);
  const numbers = firstNumbers(checklist.sections);
  const [pulse, setPulse] = useState<DetailsPulse>({ count: 0, shown: false });
  const shown = detailsShown(pulse, settings.stepsOpen);

  // Editing state of the page.
  const [editing, setEditing] = useState<{ id: string; cursor?: number } | null>(null);
  const [description, setDescriptionOpen] = useState<{ cursor?: number } | null>(null);
  const [offer, setOffer] = useState<{ words: string; before: Checklist; n: number } | null>(null);
  const [drag, setDrag] = useState<Drag | null>(null);
  const [target, setTarget] = useState<Target | null>(null);
  const hovered = useRef<string | null>(null);

  // Edits build on the last checklist handed over while earlier ones are still on their
  // way, so quick edits of different parts never undo each other.
  const inFlight = useRef(0);
  const lastSent = useRef<Checklist | null>(null);
  const edit = useCallback((change: (c: Checklist) => Checklist) => {
    const base = inFlight.current > 0 && lastSent.current ? lastSent.current : latest.current.checklist;
    const next = change(base);
    if (next === base) return;
    lastSent.current = next;
    inFlight.current++;
    Promise.resolve(latest.current.updateChecklist(next))
      .catch((e) => console.error('Could not change the checklist', e))
      .finally(() => inFlight.current--);
  }, []);
  const current = () =>
    inFlight.current > 0 && lastSent.current ? lastSent.current : latest.current.checklist;

  // The undo offer goes 12 s after the last deletion; a newer one restarts the time.
  useEffect(() => {
    if (!offer) return;
    const t = setTimeout(() => setOffer(null), UNDO_MS);
    return () => clearTimeout(t);
  }, [offer]);
  const offerUndo = (words: string, before: Checklist) =>
    setOffer((o) => ({ words, before, n: (o?.n ?? 0) + 1 }));

  // The head's height is the pinned height: step heads and scrolled-to headings stop below it.
  const { page, head } = usePinnedHead(Math.floor);

  const [notice, setNotice] = useState<string | null>(null);
  useEffect(() => {
    if (!notice) return;
    const t = setTimeout(() => setNotice(null), 4000);
    return () => clearTimeout(t);
  }, [notice]);

  // E over a step row opens its editor, unless the keys are going into a field.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'e' && e.key !== 'E') return;
      if (e.ctrlKey || e.metaKey || e.altKey || e.repeat) return;
      if (typingIn(document.activeElement)) return;
      const id = hovered.current;
      if (!id) return;
      e.preventDefault();
      setEditing((cur) => (cur?.id === id ? cur : { id }));
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const openers: LinkOpeners = useMemo(
    () => ({
      navigate: (item) => latest.current.navigate(item),
      openViewer: (...a) => latest.current.openViewer?.(...a),
    }),
    [],
  );
  const onLinkClick = useCallback(
    (href: string) => {
      openMarkdownLink(href, openers).catch((e) => console.error('Failed to open link', href, e));
    },
    [openers],
  );
  const openOne = useCallback(
    (r: Resource) => {
      openResource(r, openers).catch((e) => console.error('Failed to open link', r.target, e));
    },
    [openers],
  );

  // Picture rewrites go through the engine's rules, then back as one checklist edit.
  const rewrite = useCallback(
    async (change: (text: string) => Promise<string>, place: 'description' | string) => {
      if (place === 'description') {
        const text = await change(current().description ?? '');
        edit((c) => setDescription(c, text));
        return;
      }
      const step = allSteps(current()).find((s) => s.id === place);
      if (!step) return;
      const text = await change(step.details ?? '');
      edit((c) => setStepDetails(c, place, text));
    },
    [edit], // eslint-disable-line react-hooks/exhaustive-deps
  );
  const pictureHandlers = useCallback(
    (place: 'description' | string): PictureHandlers => ({
      onImageResize: (target: string, width: number | null) =>
        rewrite((t) => pictureText.resize(t, target, width), place).catch((e) =>
          console.error('Could not resize the picture', e),
        ),
      onImageRemove: (target: string) =>
        rewrite((t) => pictureText.remove(t, target), place).catch((e) =>
          console.error('Could not remove the picture', e),
        ),
      onDiagramEdit: latest.current.openDiagram
        ? // Only drawing references get an Edit button: "images/{id}.svg".
          (target: string) =>
            latest.current.openDiagram?.(target.replace(/^images\//, '').replace(/\.svg$/, ''))
        : undefined,
    }),
    [rewrite],
  );

  const exportNow = async () => {
    const path = await props.exportPage?.();
    if (path) setNotice(`Exported to ${path}`);
  };

  // One stable object for the rows; its members are refreshed on every render.
  const actionsRef = useRef({} as PageActions);
  Object.assign(actionsRef.current, {
    edit,
    toggleTasks: (ids: string[], d: boolean) => void latest.current.toggleTasks(ids, d),
    openEditor: (id: string, cursor?: number) => setEditing({ id, cursor }),
    closeEditor: () => setEditing(null),
    removeStep: async (stepId: string) => {
      const before = current();
      const step = allSteps(before).find((t) => t.id === stepId);
      if (!step) return;
      const q = deleteStepQuestion(step);
      if (q && !(await confirm(q))) return;
      const now = current();
      setEditing((e) => (e?.id === stepId ? null : e));
      offerUndo(deletedStepWords(step), now);
      edit((c) => deleteStep(c, stepId));
    },
    removeSection: async (sectionId: string) => {
      const section = current().sections.find((s) => s.id === sectionId);
      if (!section) return;
      if (!(await confirm(deleteSectionQuestion(section)))) return;
      const now = current();
      offerUndo(deletedSectionWords(section), now);
      edit((c) => deleteSection(c, sectionId));
    },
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
      return latest.current.fileDrag && Zone ? (
        <Zone label={label} attached={held} onAttach={onAttach} />
      ) : null;
    },
    resourcesBlock: (resources: Resource[], update: ResourcesUpdate) => (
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
        />
      </div>
    ),
    hover: (id: string | null) => {
      hovered.current = id;
    },
    startDrag: (e: ReactDragEvent, d: Drag, row: Element | null) => {
      e.stopPropagation();
      e.dataTransfer.setData('text/plain', d.id);
      e.dataTransfer.effectAllowed = 'move';
      if (row) {
        const r = row.getBoundingClientRect();
        e.dataTransfer.setDragImage(row, Math.min(40, r.width / 2), 16);
      }
      setDrag(d);
      setTarget(null);
    },
    endDrag: () => {
      setDrag(null);
      setTarget(null);
    },
  } satisfies PageActions);
  const act = actionsRef.current;

  // ---- Reordering by drag and drop ----
  const sectionIds = checklist.sections.map((s) => s.id);
  const showTarget = (t: Target | null) => {
    if (!drag || !t) return setTarget(null);
    const c = current();
    const nothing =
      t.kind === 'step' && drag.kind === 'step'
        ? stepDropChangesNothing(c, drag.id, t.to)
        : t.kind === 'section' && drag.kind === 'section'
          ? sectionDropChangesNothing(c, drag.id, t.before)
          : true;
    setTarget((old) => {
      const next = nothing ? null : t;
      return JSON.stringify(old) === JSON.stringify(next) ? old : next;
    });
  };
  const overSection = (e: ReactDragEvent<HTMLElement>, section: Section) => {
    if (!drag) return;
    const el = e.target as Element;
    const headEl = el.closest('.vdl-section-head');
    if (drag.kind === 'section') {
      if (!headEl || drag.id === section.id) {
        // Sections cannot land among another section's steps.
        if (!headEl) showTarget(null);
        if (drag.id === section.id && headEl) {
          e.preventDefault();
          showTarget(null);
        }
        return;
      }
      e.preventDefault();
      e.dataTransfer.dropEffect = 'move';
      const r = headEl.getBoundingClientRect();
      showTarget({ kind: 'section', before: sectionBeforePointer(sectionIds, section.id, r, e.clientY) });
      return;
    }
    e.preventDefault();
    e.dataTransfer.dropEffect = 'move';
    let beforeId: string | null;
    const list = el.closest('.vdl-steps');
    if (headEl || !(list || el.closest('[data-vdl="step"]'))) {
      beforeId = headEl ? (section.tasks[0]?.id ?? null) : null;
    } else {
      const rows = [...e.currentTarget.querySelectorAll<HTMLElement>('.vdl-steps > [data-vdl="step"]')].map(
        (row) => {
          const r = row.getBoundingClientRect();
          return { id: row.dataset.taskId ?? '', top: r.top, bottom: r.bottom };
        },
      );
      beforeId = stepBeforePointer(rows, e.clientY);
    }
    showTarget({ kind: 'step', to: { sectionId: section.id, beforeId } });
  };
  const drop = (e: ReactDragEvent) => {
    if (!drag) return;
    e.preventDefault();
    const t = target;
    const d = drag;
    setDrag(null);
    setTarget(null);
    if (!t) return;
    if (d.kind === 'step' && t.kind === 'step') edit((c) => moveStep(c, d.id, t.to));
    if (d.kind === 'section' && t.kind === 'section') edit((c) => moveSection(c, d.id, t.before));
  };
  const overStrip = (e: ReactDragEvent, before: string | null) => {
    if (drag?.kind !== 'section') return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'move';
    showTarget({ kind: 'section', before });
  };

  // Names of the project's items, so that rows whose resources name them follow renames.
  const itemNames = useMemo(
    () => [...project.docs, ...project.checklists].map((i) => `${i.id}\u0000${i.name}`).join('\u0001'),
    [project.docs, project.checklists],
  );

  const stepTarget = target?.kind === 'step' ? target.to : null;
  const sectionTarget = target?.kind === 'section' ? target : null;
  const lastSection = checklist.sections[checklist.sections.length - 1];

  return (
    <div
      className={`vdl-checklist-page${drag ? ` vdl-dragging-${drag.kind}` : ''}`}
      ref={page}
      data-checklist={checklist.id}
      onDragStart={(e) => {
        // On a row or a section head only grips start drags, so text there can still be
        // selected; inside the step editor the editor's own drags go on.
        const from = e.target instanceof Element ? e.target : (e.target as Node).parentElement;
        if (!from || from.closest('.vdl-grip, .vdl-step-editor')) return;
        if (from.closest('[data-vdl="step"], .vdl-section-head')) e.preventDefault();
      }}
    >
      <header className="vdl-page-head" data-vdl="page-head" ref={head}>
        <div className="vdl-head-row">
          <h1 className="vdl-title" data-vdl="title">
            <RenameField
              text={checklist.name}
              title="Click to rename"
              className="vdl-title-rename"
              icon={<Icon name="pencil" size={14} />}
              onCommit={(text) => edit((c) => renameChecklist(c, text))}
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
              onClick={exportNow}
            >
              Export HTML
            </button>
          </div>
        </div>
        <MetaRow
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
        />
      </header>

      {description ? (
        <div
          className="vdl-description-editor"
          onKeyDown={(e) => {
            if (isDoneChord(e)) {
              e.preventDefault();
              setDescriptionOpen(null);
            }
          }}
        >
          <ExplanationEditor
            value={checklist.description ?? ''}
            placeholder="An intro or summary for this checklist… (Markdown supported)"
            initialCursor={description.cursor}
            onChange={(text) => edit((c) => setDescription(c, text))}
          />
          <div className="vdl-editor-row">
            <button type="button" className="vdl-small-button" onClick={() => setDescriptionOpen(null)}>
              Done
            </button>
          </div>
        </div>
      ) : isBlank(checklist.description) ? (
        <button
          type="button"
          className="vdl-add-button vdl-add-description"
          title="Add an intro or summary"
          onClick={() => setDescriptionOpen({})}
        >
          + Description
        </button>
      ) : (
        <div className="vdl-description">
          <button
            type="button"
            className="vdl-icon-button vdl-hover-tool vdl-description-edit"
            title="Edit description"
            aria-label="Edit description"
            onClick={() => setDescriptionOpen({})}
          >
            <Icon name="pencil" size={13} />
          </button>
          <ProseView
            content={checklist.description ?? ''}
            resolveImage="host"
            pictures={settings.pictures}
            onLinkClick={onLinkClick}
            {...pictureHandlers('description')}
            onSourceClick={(o) => setDescriptionOpen({ cursor: o })}
          />
        </div>
      )}
      {act.resourcesBlock(checklist.resources ?? [], (change) =>
        edit((c) => setChecklistResources(c, change(c.resources ?? []))),
      )}

      {drag?.kind === 'section' && (
        <div
          className={`vdl-section-strip vdl-strip-first${sectionTarget?.before === checklist.sections[0]?.id ? ' vdl-drop-before' : ''}`}
          onDragOver={(e) => overStrip(e, checklist.sections[0]?.id ?? null)}
          onDrop={drop}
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
          onDragOver={(e) => overSection(e, section)}
          onDrop={drop}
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
        onDragOver={(e) => overStrip(e, null)}
        onDrop={drop}
      />
      {lastSection && (
        <button type="button" className="vdl-add-button vdl-add-section" onClick={() => edit(addSection)}>
          + Add section
        </button>
      )}

      {offer && (
        <div className="vdl-undo-bar" role="status">
          <span>Deleted {offer.words}.</span>
          <button
            type="button"
            className="vdl-small-button"
            onClick={() => {
              const before = offer.before;
              setOffer(null);
              edit(() => before);
            }}
          >
            Undo
          </button>
          <button
            type="button"
            className="vdl-icon-button"
            aria-label="Dismiss"
            onClick={() => setOffer(null)}
          >
            ✕
          </button>
        </div>
      )}
      {notice && (
        <div className="vdl-notice" role="status">
          {notice}
        </div>
      )}
    </div>
  );
}

/** Until the files panel offers its list: the project's own files. */
function defaultProjectFiles(project: Project): ProjectFile[] {
  return (project.files ?? [])
    .filter((f) => f.kind === 'file')
    .map((resource) => ({ resource, where: 'Project' }));
}

interface SectionBlockProps {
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

function SectionBlock({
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
  const sectionEl = useRef<HTMLElement>(null);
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
  const cls = `vdl-section${dragging ? ' vdl-dragging' : ''}${dropBefore ? ' vdl-drop-before' : ''}`;
  if (!headed) {
    return (
      <section
        className={cls}
        data-vdl="section"
        data-id={section.id}
        ref={sectionEl}
        onDragOver={onDragOver}
        onDrop={onDrop}
      >
        {content}
      </section>
    );
  }
  const open = !section.collapsed || renaming;
  const onHeadClick = (e: ReactMouseEvent<HTMLElement>) => {
    if (isInteractive(e.target, e.currentTarget)) return;
    e.preventDefault();
    if (renaming) return;
    onFold(!section.collapsed);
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
      <details data-vdl="section-fold" open={open}>
        <summary
          className="vdl-section-head"
          title={renaming ? undefined : open ? 'Collapse section' : 'Expand section'}
          onClick={onHeadClick}
        >
          <span className="vdl-lead">
            <span
              className="vdl-grip vdl-hover-tool"
              draggable
              title="Drag to reorder section"
              aria-label="Drag to reorder section"
              role="button"
              onClick={stopClick}
              onDragStart={(e) => act.startDrag(e, { kind: 'section', id: section.id }, sectionEl.current)}
              onDragEnd={act.endDrag}
            >
              <GripIcon />
            </span>
          </span>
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
    </section>
  );
}

interface StepRowProps {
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
const StepRow = memo(function StepRow(props: StepRowProps) {
  const { step, number, ticked, pulse, editorOpen, act } = props;
  const [open, setOpen] = useState(() => detailsShown(pulse, props.stepsOpen));
  const [picturesShown, setPicturesShown] = useState(props.pictures);
  const [renaming, setRenaming] = useState(false);
  const row = useRef<HTMLLIElement>(null);
  // Every press of the details switch sets every row, including this one.
  const seen = useRef(pulse.count);
  useEffect(() => {
    if (pulse.count !== seen.current) {
      seen.current = pulse.count;
      setOpen(pulse.shown);
    }
  }, [pulse]);
  // Opening the editor unfolds the row, so the explanation shows once it closes.
  useEffect(() => {
    if (editorOpen) setOpen(true);
  }, [editorOpen]);
  const hasDetails = !isBlank(step.details);
  const foldable = hasDetails && !editorOpen;
  const withPictures = foldable && hasPictureReference(step.details);
  const onHeadClick = (e: ReactMouseEvent<HTMLElement>) => {
    if (isInteractive(e.target, e.currentTarget)) return;
    e.preventDefault();
    if (foldable && !renaming) setOpen((o) => !o);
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
          <span className="vdl-lead">
            <span
              className="vdl-grip vdl-hover-tool"
              draggable
              title="Drag to reorder step"
              aria-label="Drag to reorder step"
              role="button"
              onClick={(e) => {
                e.preventDefault();
                e.stopPropagation();
              }}
              onDragStart={(e) =>
                act.startDrag(e, { kind: 'step', id: step.id, from: props.sectionId }, row.current)
              }
              onDragEnd={act.endDrag}
            >
              <GripIcon />
            </span>
          </span>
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
            {withPictures && open && (
              <PictureSwitch hidden={!picturesShown} onToggle={() => setPicturesShown((p) => !p)} />
            )}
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
      {props.fileDrag &&
        !editorOpen &&
        act.attachZone('Drop to attach to this step', step.resources ?? [], (files) =>
          act.edit((c) => {
            const now = allSteps(c).find((t) => t.id === step.id);
            return now ? setStepResources(c, step.id, withAttached(now.resources ?? [], files)) : c;
          }),
        )}
    </li>
  );
});

function StepEditor({ step, initialCursor, act }: { step: Step; initialCursor?: number; act: PageActions }) {
  return (
    <div
      className="vdl-step-editor"
      onKeyDown={(e) => {
        if (isDoneChord(e)) {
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
      {act.resourcesBlock(step.resources ?? [], (change) =>
        act.edit((c) => {
          const now = allSteps(c).find((t) => t.id === step.id);
          return now ? setStepResources(c, step.id, change(now.resources ?? [])) : c;
        }),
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
