// The small stroked icons of the checklist page (16-unit grid).
import { iconStroke } from '../kit/icons';
import type { ResourceKind } from './types';

export { PopInIcon, PopOutIcon } from '../kit/icons';

export function KindIcon({ kind }: { kind: ResourceKind }) {
  return (
    <svg className="vdl-icon" width="14" height="14" viewBox="0 0 16 16" aria-hidden="true" {...iconStroke}>
      {kind === 'web' && (
        <>
          <circle cx="8" cy="8" r="6.2" />
          <path d="M1.8 8h12.4" />
          <path d="M8 1.8c2.2 2.1 2.2 10.3 0 12.4M8 1.8c-2.2 2.1-2.2 10.3 0 12.4" />
        </>
      )}
      {kind === 'file' && (
        <>
          <path d="M3.5 1.5h6l3 3v10h-9z" />
          <path d="M9.5 1.5v3h3" />
        </>
      )}
      {(kind === 'doc' || kind === 'checklist') && (
        <>
          <path d="M6.6 9.4l2.8-2.8" />
          <path d="M7.2 4.6l1.5-1.5a2.6 2.6 0 0 1 3.7 3.7l-1.5 1.5" />
          <path d="M8.8 11.4l-1.5 1.5a2.6 2.6 0 0 1-3.7-3.7l1.5-1.5" />
        </>
      )}
    </svg>
  );
}

export function TickMark() {
  return (
    <svg
      className="vdl-tick-mark"
      width="14"
      height="14"
      viewBox="0 0 16 16"
      aria-hidden="true"
      {...iconStroke}
      strokeWidth={2.2}
    >
      <path d="M3 8.5l3.2 3.2L13 4.8" />
    </svg>
  );
}

export function Chevron({ className }: { className?: string }) {
  return (
    <svg
      className={className ? `vdl-chevron ${className}` : 'vdl-chevron'}
      width="12"
      height="12"
      viewBox="0 0 16 16"
      aria-hidden="true"
      {...iconStroke}
      strokeWidth={1.8}
    >
      <path d="M6 3.5l4.5 4.5L6 12.5" />
    </svg>
  );
}

/** Six dots: the drag grip. */
export function GripIcon() {
  return (
    <svg
      className="vdl-icon"
      width="10"
      height="14"
      viewBox="0 0 10 16"
      aria-hidden="true"
      fill="currentColor"
    >
      {[3, 8, 13].map((y) => (
        <g key={y}>
          <circle cx="3" cy={y} r="1.2" />
          <circle cx="7" cy={y} r="1.2" />
        </g>
      ))}
    </svg>
  );
}
