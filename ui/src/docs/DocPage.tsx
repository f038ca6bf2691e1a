// The doc page: a pinned head with the name, actions and contents row, then the
// rendered body with its folds, or the Markdown editor in its place. A long body is
// drawn a slice at a time; the folds of each slice take their remembered state as it
// arrives, and the contents row follows the headings drawn so far. The row and the body
// are drawn again only when they change, so a tick elsewhere does not walk them.
import { memo, useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import '../../../assets/css/checklist.css';
import '../../../assets/css/doc.css';
import { Icon } from '../kit/icons';
import { Notice } from '../kit/Notice';
import { usePageExport } from '../kit/PageHeadActions';
import { PageTitleRow } from '../kit/PageTitleRow';
import { usePinnedHead } from '../kit/pinnedHead';
import { useLibrary } from '../library/context';
import { useFreshItem } from '../library/fresh';
import type { TextEdit } from '../library/ops';
import type { Doc } from '../library/types';
import { MarkdownEditor } from './editor';
import {
  contentsEntries,
  foldHeading,
  foldsToRemember,
  foldSwitch,
  loadFolds,
  sameEntries,
  saveFolds,
  type ContentsEntry,
} from './folds';
import { openMarkdownLink, pictureText, type LinkOpeners } from './prose/links';
import { PictureIcon } from './prose/Picture';
import { ProseView } from './prose/ProseView';

export interface DocPageProps {
  doc: Doc;
  updateDoc: (doc: Doc) => unknown;
  /** A change the editor made to the body (absent: the whole doc goes to updateDoc). */
  editDocText?: (edit: TextEdit) => Promise<unknown>;
  /** Whether pictures start shown (the `pictures` setting). */
  pictures: boolean;
  readingWidth?: number;
  /** Opens the export panel for this doc; answers the path written, if any. */
  exportDoc?: () => Promise<string | null | undefined>;
  openViewer?: LinkOpeners['openViewer'];
}

const isBlank = (text: string) => text.trim() === '';

export function DocPage(props: DocPageProps) {
  const { doc } = props;
  const fresh = useFreshItem('doc', doc.id);
  const context = useLibrary();
  const latest = useRef(props);
  latest.current = props;
  const ctx = useRef(context);
  ctx.current = context;

  const [editing, setEditing] = useState<{ cursor?: number } | null>(null);
  const [pictures, setPictures] = useState(props.pictures);
  const [entries, setEntries] = useState<ContentsEntry[]>([]);
  const [allClosed, setAllClosed] = useState(false);
  const { notice, exportNow } = usePageExport(() => latest.current.exportDoc?.());

  // Every other edit hands the whole doc, as it is now, to updateDoc at once. Fields changed
  // here stay as changed until the library hands them back, so an edit made while an
  // earlier one is still on its way (a rename, then typing) does not undo it.
  const local = useRef<Partial<Pick<Doc, 'name' | 'body'>>>({});
  for (const field of ['name', 'body'] as const) {
    if (local.current[field] !== undefined && props.doc[field] === local.current[field])
      delete local.current[field];
  }
  // Typing sends only what each key changed (editDocText). While such changes are on
  // their way, the editor's text after the last of them stands for the body, so a whole
  // doc sent meanwhile (a rename) carries them rather than undoing them.
  const typing = useRef<{ count: number; text: (() => string) | null }>({ count: 0, text: null });
  const update = useCallback((change: Partial<Pick<Doc, 'name' | 'body'>>) => {
    local.current = { ...local.current, ...change };
    const next = { ...latest.current.doc, ...local.current };
    if (change.body === undefined && typing.current.text) next.body = typing.current.text();
    latest.current.updateDoc(next);
  }, []);
  const edit = useCallback(
    (change: TextEdit, text: () => string) => {
      const send = latest.current.editDocText;
      if (!send) return update({ body: text() });
      // The editor's text supersedes any whole body sent before.
      delete local.current.body;
      const t = typing.current;
      t.count++;
      t.text = text;
      send(change)
        .catch((e) => {
          // Made against a text the library no longer holds (another window changed it
          // meanwhile): the editor's whole text, as it is now, goes instead.
          console.warn('A text change was refused; sending the whole text', e);
          const now = typing.current.text ?? text;
          update({ body: now() });
        })
        .finally(() => {
          if (--t.count === 0) t.text = null;
        });
    },
    [update],
  );

  // The head's height is the pinned height: headings scrolled into view stop below it.
  const { page, head } = usePinnedHead(Math.ceil);

  // ------------------------------------------------------------ folds and contents
  const body = useRef<HTMLDivElement>(null);
  const folds = () =>
    Array.from(body.current?.querySelectorAll<HTMLDetailsElement>('details[data-fold]') ?? []);
  const applying = useRef(false);
  // Whether the body is wholly drawn (a long one arrives in slices).
  const complete = () => !body.current?.querySelector('.prose[data-pending]');
  const remember = useCallback(() => {
    if (applying.current) return;
    const all = folds();
    setAllClosed(foldSwitch(all).allClosed);
    const id = latest.current.doc.id;
    const drawn = all.map((d) => ({ heading: foldHeading(d), open: d.open }));
    saveFolds(localStorage, id, foldsToRemember(loadFolds(localStorage, id), drawn, complete()));
  }, []);

  // The folds already given their remembered state: a slice drawn later leaves them be.
  const settled = useRef(new WeakSet<HTMLDetailsElement>());
  const listing = useRef<number | null>(null);
  const toggled = useRef<number | null>(null);
  // After each render of the body: close the remembered folds among those new (found in
  // what was added, so that each slice costs its own size), and list the headings: at
  // once when the body is whole, else at most once a second while slices arrive.
  const afterRender = useCallback(
    (added?: Node[]) => {
      const root = body.current;
      if (!root) return;
      const whole = complete();
      let fresh: HTMLDetailsElement[];
      if (added) {
        fresh = [];
        for (const n of added) {
          if (!(n instanceof Element)) continue;
          if (n.matches('details[data-fold]')) fresh.push(n as HTMLDetailsElement);
          fresh.push(...Array.from(n.querySelectorAll<HTMLDetailsElement>('details[data-fold]')));
        }
        fresh = fresh.filter((d) => !settled.current.has(d));
      } else fresh = folds().filter((d) => !settled.current.has(d));
      // Until the body has been drawn there are no folds, and nothing to remember yet.
      if (fresh.length > 0) {
        const memory = new Set(loadFolds(localStorage, latest.current.doc.id));
        applying.current = true;
        for (const d of fresh) {
          settled.current.add(d);
          if (memory.has(foldHeading(d))) d.open = false;
        }
        // "toggle" events of these changes arrive later; they must not rewrite the memory.
        setTimeout(() => {
          applying.current = false;
          if (whole) remember();
        }, 0);
      }
      // The last slice may bring no new fold; the memory and the switch follow once whole.
      if (whole && !fresh.length && added) remember();
      const list = () => {
        listing.current = null;
        const headings = Array.from(
          body.current?.querySelectorAll<HTMLElement>('h1[id],h2[id],h3[id],h4[id],h5[id],h6[id]') ?? [],
        ).map((h) => ({ id: h.id, level: Number(h.tagName.slice(1)), text: h.textContent ?? '' }));
        const next = contentsEntries(headings);
        setEntries((old) => (sameEntries(old, next) ? old : next));
      };
      if (whole) {
        if (listing.current !== null) window.clearTimeout(listing.current);
        list();
      } else if (listing.current === null) listing.current = window.setTimeout(list, 1000);
    },
    [remember],
  );

  useEffect(() => {
    const root = body.current;
    if (editing || !root) return;
    afterRender();
    const observer = new MutationObserver((records) => {
      const added: Node[] = [];
      for (const r of records) added.push(...Array.from(r.addedNodes));
      afterRender(added);
    });
    // The pending mark going away is when a long body has become whole.
    observer.observe(root, {
      childList: true,
      subtree: true,
      attributes: true,
      attributeFilter: ['data-pending'],
    });
    const onToggle = (e: Event) => {
      // Fold all toggles every section, each with its own event: they are gathered
      // into one look at the folds rather than one per section.
      if (!(e.target as HTMLElement).matches?.('details[data-fold]') || toggled.current !== null) return;
      toggled.current = window.setTimeout(() => {
        toggled.current = null;
        remember();
      }, 30);
    };
    root.addEventListener('toggle', onToggle, true);
    return () => {
      observer.disconnect();
      root.removeEventListener('toggle', onToggle, true);
      if (listing.current !== null) window.clearTimeout(listing.current);
      listing.current = null;
      if (toggled.current !== null) window.clearTimeout(toggled.current);
      toggled.current = null;
    };
  }, [editing, doc.id, afterRender, remember]);

  const foldAll = useCallback(() => {
    const all = folds();
    const open = foldSwitch(all).allClosed;
    for (const d of all) d.open = open;
    remember();
  }, [remember]);

  const jump = useCallback((id: string) => {
    const target = body.current?.querySelector<HTMLElement>(`[id="${CSS.escape(id)}"]`);
    if (!target) return;
    for (let d = target.closest('details'); d; d = d.parentElement?.closest('details') ?? null) d.open = true;
    requestAnimationFrame(() => target.scrollIntoView({ behavior: 'smooth', block: 'start' }));
  }, []);

  // ------------------------------------------------------------ links and pictures
  const openers: LinkOpeners = useMemo(
    () => ({
      navigate: (item) => ctx.current.navigate(item),
      openViewer: (...a) => latest.current.openViewer?.(...a),
    }),
    [],
  );
  const onLinkClick = useCallback(
    (href: string) =>
      openMarkdownLink(href, openers).catch((e) => console.error('Failed to open link', href, e)),
    [openers],
  );
  const rewrite = (change: (text: string) => Promise<string>) =>
    change(latest.current.doc.body).then(
      (text) => update({ body: text }),
      (e) => console.error('Could not change the picture', e),
    );

  // ------------------------------------------------------------ title
  const rename = (text: string) => {
    const name = text.trim() || 'Untitled doc';
    if (name !== latest.current.doc.name) update({ name });
  };

  const closeOnModEnter = (e: KeyboardEvent) => {
    if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
      e.preventDefault();
      setEditing(null);
    }
  };

  const sw = foldSwitch(allClosed ? [{ open: false }] : []);
  const popIn = context.popIn;

  return (
    <div
      className="vdl-doc-page"
      ref={page}
      data-doc={doc.id}
      style={props.readingWidth ? { maxWidth: props.readingWidth } : undefined}
    >
      <header className="vdl-page-head" data-vdl="page-head" ref={head}>
        <PageTitleRow
          name={doc.name}
          onRename={rename}
          fieldLabel="Doc name"
          iconSize={16}
          fresh={fresh}
          popOut={context.popOut}
          popIn={popIn && { onClick: popIn, waiting: context.popInWaiting }}
          exportLabel="Export"
          exportTitle="Export as a web page or Markdown"
          onExport={exportNow}
        />
        {!editing && entries.length >= 2 && (
          <Contents entries={entries} jump={jump} allClosed={sw.allClosed} foldAll={foldAll} />
        )}
      </header>

      {editing ? (
        <div className="vdl-doc-editor" onKeyDown={closeOnModEnter}>
          <MarkdownEditor
            tall
            value={doc.body}
            onEdit={edit}
            placeholder="Explain how it works… (Markdown: headings, bullets, images, links)"
            onDone={() => setEditing(null)}
            initialCursor={editing.cursor}
            autoFocus
          />
        </div>
      ) : (
        <div className="vdl-doc-card" data-vdl="doc-card">
          <div className="vdl-doc-tools">
            <button
              type="button"
              className="vdl-icon-button"
              title={pictures ? 'Hide the pictures' : 'Show the pictures'}
              aria-label={pictures ? 'Hide the pictures' : 'Show the pictures'}
              aria-pressed={pictures ? 'false' : 'true'}
              onClick={() => setPictures((p) => !p)}
            >
              <PictureIcon slashed={!pictures} />
            </button>
            <button
              type="button"
              className="vdl-icon-button"
              title="Edit this page"
              aria-label="Edit this page"
              onClick={() => setEditing({})}
            >
              <Icon name="pencil" />
            </button>
          </div>
          <div ref={body}>
            {isBlank(doc.body) ? (
              <button type="button" className="vdl-doc-empty" onClick={() => setEditing({})}>
                Nothing written yet — click to start.
              </button>
            ) : (
              <ProseView
                content={doc.body}
                foldable
                progressive
                resolveImage="host"
                pictures={pictures}
                onLinkClick={onLinkClick}
                onSourceClick={(offset) => setEditing({ cursor: offset })}
                onImageResize={(target, width) => void rewrite((t) => pictureText.resize(t, target, width))}
                onImageRemove={(target) => void rewrite((t) => pictureText.remove(t, target))}
                onDiagramEdit={(target) =>
                  ctx.current.openDiagram(target.replace(/^images\//, '').replace(/\.svg$/, ''))
                }
              />
            )}
          </div>
        </div>
      )}
      <Notice text={notice} />
    </div>
  );
}

/** The contents row: a link per heading and the fold switch. */
const Contents = memo(function Contents({
  entries,
  jump,
  allClosed,
  foldAll,
}: {
  entries: ContentsEntry[];
  jump: (id: string) => void;
  allClosed: boolean;
  foldAll: () => void;
}) {
  const sw = foldSwitch(allClosed ? [{ open: false }] : []);
  return (
    <nav className="vdl-contents" data-vdl="contents" aria-label="Contents">
      {entries.map((e) => (
        <a
          key={e.id}
          href={`#${e.id}`}
          onClick={(ev) => {
            ev.preventDefault();
            jump(e.id);
          }}
        >
          {e.text}
        </a>
      ))}
      <button
        type="button"
        className="vdl-small-button"
        data-vdl="fold-toggle"
        title={sw.title}
        aria-pressed={sw.allClosed ? 'true' : 'false'}
        onClick={foldAll}
      >
        {sw.label}
      </button>
    </nav>
  );
});
