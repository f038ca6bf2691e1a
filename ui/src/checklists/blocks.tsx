// Building blocks shared by the in-app checklist page and the static page: the meta
// row, the resources list and the picture switch, with their data-vdl values.
import type { ReactNode } from 'react';
import '../../../assets/css/checklist.css';
import { PictureIcon } from '../docs/prose/Picture';
import { KindIcon } from './icons';
import { percentDone, TICK_STRIP_MAX } from './logic';
import type { ResourceKind } from './types';

export interface MetaRowProps {
  ticks: boolean[];
  detailsShown: boolean;
  onUncheckAll?: () => void;
  onToggleDetails?: () => void;
}

export function MetaRow({ ticks, detailsShown, onUncheckAll, onToggleDetails }: MetaRowProps) {
  const total = ticks.length;
  const done = ticks.filter(Boolean).length;
  const percent = percentDone(done, total);
  return (
    <div className="vdl-meta" data-vdl="meta">
      <span className="vdl-tally">
        <span data-vdl="tally-done">{done}</span> of {total} done
      </span>
      {total > 0 && total <= TICK_STRIP_MAX && (
        <span className="vdl-ticks" style={{ width: `${Math.min(260, total * 14)}px` }}>
          {ticks.map((t, i) => (
            <span key={i} className="vdl-tick" data-vdl="tick" data-done={t ? '' : undefined} />
          ))}
        </span>
      )}
      {total > TICK_STRIP_MAX && (
        <span className="vdl-bar">
          <span className="vdl-bar-fill" data-vdl="bar-fill" style={{ width: `${percent}%` }} />
        </span>
      )}
      <span className="vdl-meta-buttons">
        <button
          type="button"
          className="vdl-small-button"
          data-vdl="uncheck-all"
          title="Clear every checkbox in this checklist"
          hidden={done === 0}
          onClick={onUncheckAll}
        >
          Uncheck all
        </button>
        {total > 0 && (
          <button
            type="button"
            className="vdl-small-button"
            data-vdl="details-toggle"
            aria-pressed={detailsShown ? 'false' : 'true'}
            title={detailsShown ? "Hide every step's details" : "Show every step's details"}
            onClick={onToggleDetails}
          >
            {detailsShown ? 'Hide details' : 'Show details'}
          </button>
        )}
      </span>
    </div>
  );
}

export interface ResourceEntry {
  key: string;
  kind: ResourceKind;
  label: string;
  note: string;
  title?: string;
  onClick?: () => void;
  href?: string;
  /** A download named after the label (embedded file). */
  download?: boolean;
  /** Left out of an export: shown struck through. */
  struck?: boolean;
}

export function ResourcesList({ entries }: { entries: ResourceEntry[] }) {
  return (
    <ul className="vdl-resources" data-vdl="resources">
      {entries.map((e) => {
        const internal = e.kind === 'doc' || e.kind === 'checklist';
        const cls = `vdl-resource${internal ? ' vdl-resource-internal' : ''}${e.struck ? ' vdl-resource-struck' : ''}`;
        const inner: ReactNode = (
          <>
            <KindIcon kind={e.kind} />
            <span className="vdl-resource-label">{e.label}</span>
            <span className="vdl-resource-note">{e.note}</span>
          </>
        );
        let body: ReactNode;
        if (e.onClick) {
          body = (
            <button type="button" className={cls} title={e.title} onClick={e.onClick}>
              {inner}
            </button>
          );
        } else if (e.href) {
          const outside = !internal && !e.download;
          body = (
            <a
              className={cls}
              href={e.href}
              title={e.title}
              download={e.download ? e.label : undefined}
              target={outside ? '_blank' : undefined}
              rel={outside ? 'noreferrer noopener' : undefined}
            >
              {inner}
            </a>
          );
        } else {
          body = (
            <span className={cls} title={e.title}>
              {inner}
            </span>
          );
        }
        return <li key={e.key}>{body}</li>;
      })}
    </ul>
  );
}

export function PictureSwitch({ hidden, onToggle }: { hidden: boolean; onToggle: () => void }) {
  const label = hidden ? 'Show the pictures' : 'Hide the pictures';
  return (
    <button
      type="button"
      className="vdl-picture-switch"
      data-vdl="pictures"
      aria-pressed={hidden ? 'true' : 'false'}
      title={label}
      aria-label={label}
      onClick={(e) => {
        e.preventDefault();
        e.stopPropagation();
        onToggle();
      }}
    >
      <PictureIcon slashed={hidden} />
    </button>
  );
}
