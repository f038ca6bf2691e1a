// The resources block of a checklist and of each step editor: chips to open in
// display mode; label and address fields, "+ Link", "+ File" and "+ Doc" in edit mode.
// Alone on the page it has its own "Done editing"; inside an editor that has one, that
// editor's Done (or its closing in any way) finishes the block too.
import { FilePicker } from '../files';
import { useEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import { Popover, placeBelow } from '../kit/Popover';
import { Icon } from '../kit/icons';
import { useNotice } from '../kit/Notice';
import { markdownText } from '../host/pictures';
import { dialog } from '../host/dialog';
import { fs } from '../host/fs';
import {
  dropBlankLinks,
  groupOf,
  holdsFile,
  linkableDocs,
  newDocLink,
  newFileResource,
  newWebResource,
  settleAddress,
  updateResource,
  type ResourceGroup,
} from './edit';
import { KindIcon } from './icons';
import { resourceLabel, resourceTooltip } from './logic';
import { isDoneChord, LiveInput } from './parts';
import type { Checklist, Doc, Project, Resource, ResourceKind } from './types';

export type ResourcesUpdate = (change: (list: Resource[]) => Resource[]) => void;

/** A file the project already has, offered by the file picker. */
export interface ProjectFile {
  resource: Resource;
  where: string;
}

export interface ResourcesBlockProps {
  resources: Resource[];
  update: ResourcesUpdate;
  items: { checklists: Pick<Checklist, 'id' | 'name'>[]; docs: Pick<Doc, 'id' | 'name'>[] };
  project: Project;
  /** The item the page shows (never offered by the doc picker). */
  currentId: string | null;
  projectFiles: ProjectFile[];
  open: (resource: Resource) => void;
  /** Inside an editor with its own "Done editing": no second one here. */
  inEditor?: boolean;
}

const GROUPS: [ResourceGroup, string][] = [
  ['links', 'Links:'],
  ['files', 'Files:'],
  ['docs', 'Docs:'],
];

export function ResourcesBlock(props: ResourcesBlockProps) {
  const { resources, update, items } = props;
  const [editing, setEditing] = useState(false);
  // The link "+ Link" just added: its row takes the focus when it appears.
  const [fresh, setFresh] = useState<string | null>(null);
  const [picker, setPicker] = useState<{ kind: 'doc' | 'file'; anchor: HTMLElement } | null>(null);
  const [adding, setAdding] = useState(false);
  const { notice: already, say } = useNotice(2500);
  const latest = useRef(resources);
  latest.current = resources;
  // What the block's closing calls, as of its last render.
  const latestUpdate = useRef(update);
  latestUpdate.current = update;
  const inEditor = !!props.inEditor;

  const finish = () => {
    update(dropBlankLinks);
    setPicker(null);
    setEditing(false);
  };

  // Inside an editor the block stays in edit mode until that editor closes, and leaves
  // no blank link behind it, as its own "Done editing" would not.
  useEffect(() => {
    if (!inEditor || !editing) return;
    return () => latestUpdate.current(dropBlankLinks);
  }, [inEditor, editing]);

  const addFromDisk = async () => {
    setPicker(null);
    const path = await dialog.open({ title: 'Choose a file' });
    if (typeof path !== 'string') return;
    setAdding(true);
    let hash: string | undefined;
    try {
      hash = await fs.contentDigest(path);
    } catch (e) {
      console.error('Could not read the chosen file', e);
    } finally {
      setAdding(false);
    }
    if (holdsFile(latest.current, { target: path, hash })) {
      say('That file is already here');
      return;
    }
    const file = newFileResource(path, hash);
    update((list) => (holdsFile(list, file) ? list : [...list, file]));
  };

  const addFile = (anchor: HTMLElement) => {
    const offered = props.projectFiles.filter((f) => !holdsFile(resources, f.resource));
    if (offered.length > 0) setPicker({ kind: 'file', anchor });
    else void addFromDisk();
  };

  const pickFile = (f: Resource) => {
    setPicker(null);
    const file: Resource = { id: crypto.randomUUID(), label: f.label, kind: 'file', target: f.target };
    if (typeof f.hash === 'string' && f.hash) file.hash = f.hash;
    update((list) => (holdsFile(list, file) ? list : [...list, file]));
  };

  const pickDoc = (docId: string) => {
    setPicker(null);
    update((list) =>
      list.some((r) => r.kind === 'doc' && r.target === docId) ? list : [...list, newDocLink(docId)],
    );
  };

  if (!editing) {
    if (resources.length === 0) {
      return (
        <div className="vdl-resources-block">
          <button type="button" className="vdl-add-button" onClick={() => setEditing(true)}>
            + Resources
          </button>
        </div>
      );
    }
    return (
      <div className="vdl-resources-block" data-vdl="resources">
        <div className="vdl-resources-heading">
          <span>Resources</span>
          <button
            type="button"
            className="vdl-icon-button"
            title="Edit resources"
            aria-label="Edit resources"
            onClick={() => setEditing(true)}
          >
            <Icon name="pencil" size={13} />
          </button>
        </div>
        {GROUPS.map(([group, label]) => {
          const entries = resources.filter((r) => groupOf(r) === group);
          if (entries.length === 0) return null;
          return (
            <div key={group} className="vdl-resource-row">
              <span className="vdl-resource-group">{label}</span>
              {entries.map((r) => {
                const internal = r.kind === 'doc' || r.kind === 'checklist';
                return (
                  <button
                    key={r.id}
                    type="button"
                    className={`vdl-chip${internal ? ' vdl-chip-internal vdl-resource-internal' : ''}`}
                    title={resourceTooltip(r)}
                    onClick={() => props.open(r)}
                  >
                    <KindIcon kind={r.kind as ResourceKind} />
                    <span className="vdl-chip-label">{resourceLabel(r, items)}</span>
                  </button>
                );
              })}
            </div>
          );
        })}
      </div>
    );
  }

  const onRowKey = (e: ReactKeyboardEvent) => {
    // Inside an editor the chord is that editor's Done, which finishes the block too.
    if (isDoneChord(e) && !inEditor) {
      // Leaves edit mode only: a step editor around the block stays open.
      e.preventDefault();
      e.stopPropagation();
      finish();
    }
  };

  return (
    <div className="vdl-resources-block vdl-editing" onKeyDown={onRowKey}>
      <div className="vdl-resources-heading">
        <span>Resources</span>
        {!inEditor && (
          <button type="button" className="vdl-small-button" onClick={finish}>
            Done editing
          </button>
        )}
      </div>
      {GROUPS.map(([group, label]) => (
        <div key={group} className="vdl-resource-edit-group" data-group={group}>
          <div className="vdl-resource-group">{label}</div>
          {resources
            .filter((r) => groupOf(r) === group)
            .map((r) => (
              <EditRow key={r.id} resource={r} update={update} items={items} autoFocus={r.id === fresh} />
            ))}
          <div className="vdl-resource-add">
            {group === 'links' && (
              <button
                type="button"
                className="vdl-add-button"
                onClick={() => {
                  const link = newWebResource();
                  setFresh(link.id);
                  update((l) => [...l, link]);
                }}
              >
                + Link
              </button>
            )}
            {group === 'files' && (
              <>
                <button
                  type="button"
                  className="vdl-add-button"
                  onClick={(e) => addFile(e.currentTarget)}
                  disabled={adding}
                >
                  + File
                </button>
                {adding && (
                  <span className="vdl-adding">
                    <span className="vdl-spinner" aria-hidden="true" />
                    Adding…
                  </span>
                )}
                {already && (
                  <span className="vdl-inline-notice" role="status">
                    {already}
                  </span>
                )}
              </>
            )}
            {group === 'docs' && (
              <button
                type="button"
                className="vdl-add-button"
                onClick={(e) => setPicker({ kind: 'doc', anchor: e.currentTarget })}
              >
                + Doc
              </button>
            )}
          </div>
        </div>
      ))}
      {picker?.kind === 'doc' && (
        <Popover
          style={placeBelow(picker.anchor, 240, 12)}
          anchor={picker.anchor}
          label="Link a doc"
          onClose={() => setPicker(null)}
        >
          {(() => {
            const docs = linkableDocs(items.docs, props.currentId, resources);
            if (docs.length === 0) return <div className="vdl-menu-empty">No docs to link</div>;
            return docs.map((d) => (
              <button
                key={d.id}
                type="button"
                role="menuitem"
                className="vdl-menu-row"
                onClick={() => pickDoc(d.id)}
              >
                {d.name}
              </button>
            ));
          })()}
        </Popover>
      )}
      {picker?.kind === 'file' && (
        <FilePicker
          anchor={picker.anchor}
          project={props.project}
          attached={resources}
          onPick={pickFile}
          onBrowse={() => void addFromDisk()}
          onClose={() => setPicker(null)}
        />
      )}
    </div>
  );
}

function EditRow({
  resource: r,
  update,
  items,
  autoFocus,
}: {
  resource: Resource;
  update: ResourcesUpdate;
  items: ResourcesBlockProps['items'];
  autoFocus?: boolean;
}) {
  const internal = r.kind === 'doc' || r.kind === 'checklist';
  const linked = internal
    ? (r.kind === 'doc' ? items.docs : items.checklists).find((i) => i.id === r.target)
    : undefined;
  const placeholder = internal ? (linked?.name ?? `(missing ${r.kind})`) : 'Label';
  return (
    <div className="vdl-resource-edit" data-kind={r.kind}>
      <LiveInput
        className="vdl-field"
        value={r.label}
        placeholder={placeholder}
        aria-label="Label"
        autoFocus={autoFocus}
        onChange={(label) => update((l) => updateResource(l, r.id, { label }))}
      />
      {r.kind === 'web' ? (
        <LiveInput
          className="vdl-field vdl-address"
          value={r.target}
          placeholder="https://…"
          aria-label="Address"
          onChange={(target) => update((l) => updateResource(l, r.id, { target }))}
          onBlur={(e) => {
            const typed = e.target.value;
            markdownText
              .normalizeAddress(typed)
              .then((n) => update((l) => settleAddress(l, r.id, n)))
              .catch((err) => console.error('Could not normalise the address', err));
          }}
        />
      ) : (
        <span className="vdl-resource-target" title={r.target}>
          <span>{internal ? `${r.kind}: ${linked?.name ?? `(missing ${r.kind})`}` : r.target}</span>
        </span>
      )}
      <button
        type="button"
        className="vdl-icon-button"
        title="Remove"
        aria-label="Remove"
        onClick={() => update((l) => l.filter((x) => x.id !== r.id))}
      >
        <Icon name="cross" size={12} />
      </button>
    </div>
  );
}
