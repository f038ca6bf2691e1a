// The in-app checklist page: a pinned head with the tally, the description and
// resources, then the sections of numbered steps that are ticked as work goes on.
import { shortcut } from '../app/platform';
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type MouseEvent as ReactMouseEvent,
} from 'react';
import { ProseView } from '../docs/prose/ProseView';
import { openMarkdownLink, openResource, pictureText, type LinkOpeners } from '../docs/prose/links';
import { MetaRow, PictureSwitch, ResourcesList, type ResourceEntry } from './blocks';
import { Chevron, PopInIcon, PopOutIcon, TickMark } from './icons';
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
  /** Opens the editor of a text at a source offset (Alt-click). */
  editSource?: (place: { kind: 'description' } | { kind: 'step'; stepId: string }, offset: number) => void;
}

function isInteractive(target: EventTarget | null, stop: Element): boolean {
  for (let e = target instanceof Element ? target : null; e && e !== stop; e = e.parentElement) {
    if (/^(INPUT|BUTTON|LABEL|A|TEXTAREA|SELECT)$/.test(e.tagName)) return true;
  }
  return false;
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

  // The head's height is the pinned height: step heads and scrolled-to headings stop below it.
  const page = useRef<HTMLDivElement>(null);
  const head = useRef<HTMLElement>(null);
  useLayoutEffect(() => {
    const h = head.current;
    const p = page.current;
    if (!h || !p) return;
    const publish = () =>
      p.style.setProperty('--vdl-pinned', `${Math.floor(h.getBoundingClientRect().height)}px`);
    publish();
    const observer = new ResizeObserver(publish);
    observer.observe(h);
    return () => observer.disconnect();
  }, []);

  const [notice, setNotice] = useState<string | null>(null);
  useEffect(() => {
    if (!notice) return;
    const t = setTimeout(() => setNotice(null), 4000);
    return () => clearTimeout(t);
  }, [notice]);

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

  // Picture rewrites go through the engine's rules, then back as one checklist edit.
  const rewrite = useCallback(
    async (change: (text: string) => Promise<string>, place: 'description' | string) => {
      const current = latest.current.checklist;
      if (place === 'description') {
        const text = await change(current.description ?? '');
        latest.current.updateChecklist({ ...latest.current.checklist, description: text });
        return;
      }
      const step = allSteps(current).find((s) => s.id === place);
      if (!step) return;
      const text = await change(step.details ?? '');
      const now = latest.current.checklist;
      latest.current.updateChecklist({
        ...now,
        sections: now.sections.map((s) => ({
          ...s,
          tasks: s.tasks.map((t) => (t.id === place ? { ...t, details: text } : t)),
        })),
      });
    },
    [],
  );
  const pictureHandlers = useCallback(
    (place: 'description' | string) => ({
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

  const resourceEntries = useCallback(
    (resources: Resource[]): ResourceEntry[] =>
      resources.map((r) => ({
        key: r.id,
        kind: r.kind as ResourceKind,
        label: resourceLabel(r, project),
        note: resourceNote(r.kind as ResourceKind),
        title: resourceTooltip(r),
        onClick: () => {
          openResource(r, openers).catch((e) => console.error('Failed to open link', r.target, e));
        },
      })),
    [project, openers],
  );

  const exportNow = async () => {
    const path = await props.exportPage?.();
    if (path) setNotice(`Exported to ${path}`);
  };

  return (
    <div className="vdl-checklist-page" ref={page} data-checklist={checklist.id}>
      <header className="vdl-page-head" data-vdl="page-head" ref={head}>
        <div className="vdl-head-row">
          <h1 className="vdl-title" data-vdl="title">
            {checklist.name}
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
          onToggleDetails={() => setPulse((p) => pressDetails(p, latest.current.settings.stepsOpen))}
        />
      </header>

      {!isBlank(checklist.description) && (
        <div className="vdl-description">
          <ProseView
            content={checklist.description ?? ''}
            resolveImage="host"
            pictures={settings.pictures}
            onLinkClick={onLinkClick}
            {...pictureHandlers('description')}
            onSourceClick={
              props.editSource ? (o) => latest.current.editSource?.({ kind: 'description' }, o) : undefined
            }
          />
        </div>
      )}
      {(checklist.resources?.length ?? 0) > 0 && (
        <div className="vdl-overview-links">
          <div className="vdl-overview-label">Overview links &amp; files</div>
          <ResourcesList entries={resourceEntries(checklist.resources ?? [])} />
        </div>
      )}

      {checklist.sections.map((section, i) => (
        <SectionBlock
          key={section.id}
          section={section}
          headed={headed}
          first={numbers[i]}
          done={done}
          onFold={(folded) =>
            latest.current.updateChecklist(withSectionFolded(latest.current.checklist, section.id, folded))
          }
          toggleTasks={(ids, d) => latest.current.toggleTasks(ids, d)}
          renderStep={(step, number) => (
            <StepRow
              key={step.id}
              step={step}
              number={number}
              ticked={done.has(step.id)}
              pulse={pulse}
              settings={settings}
              onTick={(d) => latest.current.toggleTasks([step.id], d)}
              body={(picturesShown) => (
                <ProseView
                  className="explanation"
                  content={step.details ?? ''}
                  resolveImage="host"
                  pictures={picturesShown}
                  onLinkClick={onLinkClick}
                  {...pictureHandlers(step.id)}
                  onSourceClick={
                    props.editSource
                      ? (o) => latest.current.editSource?.({ kind: 'step', stepId: step.id }, o)
                      : undefined
                  }
                />
              )}
              footer={
                step.resources && step.resources.length > 0 ? (
                  <ResourcesList entries={resourceEntries(step.resources)} />
                ) : null
              }
            />
          )}
        />
      ))}
      {notice && (
        <div className="vdl-notice" role="status">
          {notice}
        </div>
      )}
    </div>
  );
}

interface SectionBlockProps {
  section: Section;
  headed: boolean;
  first: number;
  done: Set<string>;
  onFold: (folded: boolean) => void;
  toggleTasks: (ids: string[], done: boolean) => void;
  renderStep: (step: Step, number: number) => JSX.Element;
}

function SectionBlock({ section, headed, first, done, onFold, toggleTasks, renderStep }: SectionBlockProps) {
  const total = section.tasks.length;
  const count = section.tasks.filter((t) => done.has(t.id)).length;
  const state = checkAllState(count, total);
  const box = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (box.current) box.current.indeterminate = state.indeterminate;
  });
  const content =
    total === 0 ? (
      <p className="vdl-empty-section">No steps in this section yet.</p>
    ) : (
      <ol className="vdl-steps">{section.tasks.map((t, i) => renderStep(t, first + i))}</ol>
    );
  if (!headed) {
    return (
      <section className="vdl-section" data-vdl="section" data-id={section.id}>
        {content}
      </section>
    );
  }
  const open = !section.collapsed;
  const name = section.name.trim();
  const onHeadClick = (e: ReactMouseEvent<HTMLElement>) => {
    if (isInteractive(e.target, e.currentTarget)) return;
    e.preventDefault();
    onFold(open);
  };
  return (
    <section className="vdl-section" data-vdl="section" data-id={section.id}>
      <details data-vdl="section-fold" open={open}>
        <summary
          className="vdl-section-head"
          title={open ? 'Collapse section' : 'Expand section'}
          onClick={onHeadClick}
        >
          <span className="vdl-lead" />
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
                toggleTasks(
                  section.tasks.map((t) => t.id),
                  !state.checked,
                )
              }
            />
            <span className="vdl-check-face" aria-hidden="true">
              <TickMark />
            </span>
          </label>
          <span className={name ? 'vdl-section-name' : 'vdl-section-name vdl-placeholder'}>
            {name || 'Untitled section'}
          </span>
          <Chevron className="vdl-section-chevron" />
          <span className="vdl-tools" />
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
  number: number;
  ticked: boolean;
  pulse: DetailsPulse;
  settings: ChecklistPageSettings;
  onTick: (done: boolean) => void;
  body: (picturesShown: boolean) => JSX.Element;
  footer: JSX.Element | null;
}

function StepRow({ step, number, ticked, pulse, settings, onTick, body, footer }: StepRowProps) {
  const [open, setOpen] = useState(() => detailsShown(pulse, settings.stepsOpen));
  const [picturesShown, setPicturesShown] = useState(settings.pictures);
  // Every press of the details switch sets every row, including this one.
  const seen = useRef(pulse.count);
  useEffect(() => {
    if (pulse.count !== seen.current) {
      seen.current = pulse.count;
      setOpen(pulse.shown);
    }
  }, [pulse]);
  const foldable = !isBlank(step.details);
  const withPictures = foldable && hasPictureReference(step.details);
  const onHeadClick = (e: ReactMouseEvent<HTMLElement>) => {
    if (isInteractive(e.target, e.currentTarget)) return;
    e.preventDefault();
    if (foldable) setOpen((o) => !o);
  };
  const title = step.title;
  return (
    <li
      className="vdl-step"
      data-vdl="step"
      data-id={step.id}
      data-task-id={step.id}
      data-done={ticked ? '' : undefined}
    >
      <details data-vdl="step-fold" open={foldable && open}>
        <summary
          className={foldable ? 'vdl-step-head vdl-foldable' : 'vdl-step-head'}
          title={foldable ? (open ? 'Hide the explanation' : 'Show the explanation') : undefined}
          onClick={onHeadClick}
        >
          <span className="vdl-lead" />
          <label className="vdl-step-check">
            <input
              type="checkbox"
              data-vdl="step-check"
              checked={ticked}
              aria-label={`Mark “${title}” done`}
              onChange={() => onTick(!ticked)}
            />
            <span className="vdl-step-face" aria-hidden="true">
              {ticked ? <TickMark /> : number}
            </span>
          </label>
          <span className="vdl-step-title">{title}</span>
          {foldable && (
            <span className="vdl-arrow" data-vdl="arrow">
              <Chevron />
            </span>
          )}
          <span className="vdl-tools">
            {withPictures && open && (
              <PictureSwitch hidden={!picturesShown} onToggle={() => setPicturesShown((p) => !p)} />
            )}
          </span>
        </summary>
        {foldable && (
          <div className="vdl-step-body" data-vdl="step-body">
            {body(picturesShown)}
          </div>
        )}
      </details>
      {footer && (
        <div className="vdl-step-footer" data-vdl="step-footer">
          {footer}
        </div>
      )}
    </li>
  );
}
