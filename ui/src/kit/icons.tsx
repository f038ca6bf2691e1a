// The small line icons shared by the sidebar, the pages and the dialogs (`<Icon name="bin" />`,
// drawn on a 16-unit grid in the current text colour), the application's mark, and the
// pop-out / pop-in icons of pages that open in windows of their own.
const paths: Record<string, string> = {
  'chevron-left': 'M10 3 5 8l5 5',
  'chevron-right': 'M6 3l5 5-5 5',
  'chevron-down': 'M3 6l5 5 5-5',
  pencil: 'M11 2.5l2.5 2.5L6 12.5 3 13l.5-3z',
  bin: 'M3 4.5h10M6.5 4.5V3h3v1.5M4.5 4.5l.7 8.5h5.6l.7-8.5',
  plus: 'M8 3v10M3 8h10',
  cross: 'M4 4l8 8M12 4l-8 8',
  folder: 'M2 4.5h4l1.2 1.5H14v6.5H2z',
  'folder-plus': 'M2 4.5h4l1.2 1.5H14v6.5H2zM10.5 7.5v3.5M8.75 9.25h3.5',
  gear: 'M8 5.5a2.5 2.5 0 1 0 0 5 2.5 2.5 0 0 0 0-5zM8 1.5v2M8 12.5v2M1.5 8h2M12.5 8h2M3.4 3.4l1.4 1.4M11.2 11.2l1.4 1.4M3.4 12.6l1.4-1.4M11.2 4.8l1.4-1.4',
  windows: 'M2.5 5.5h7v7h-7zM6.5 2.5h7v7',
  file: 'M4 2h5l3 3v9H4zM9 2v3h3',
  dots: 'M3.5 8h.01M8 8h.01M12.5 8h.01',
  cloud: 'M4.5 12.5h7a2.5 2.5 0 0 0 .3-5 3.5 3.5 0 0 0-6.8-.6A2.8 2.8 0 0 0 4.5 12.5z',
  open: 'M9 2.5h4.5V7M13.5 2.5 7.5 8.5M12 9.5v4H2.5V4h4',
};

export function Icon({ name, size = 14 }: { name: string; size?: number }) {
  return (
    <svg
      className="vdl-icon"
      width={size}
      height={size}
      viewBox="0 0 16 16"
      fill="none"
      stroke="currentColor"
      strokeWidth={name === 'dots' ? 2.4 : 1.5}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      <path d={paths[name] ?? ''} />
    </svg>
  );
}

/** The application's mark: a ticked box in the accent colour. */
export function Mark() {
  return (
    <svg className="vdl-mark" width="22" height="22" viewBox="0 0 22 22" aria-hidden="true">
      <rect x="1.5" y="1.5" width="19" height="19" rx="3" fill="none" stroke="var(--amber)" strokeWidth="2" />
      <path
        d="M6 11.5l3.5 3.5L16 7.5"
        fill="none"
        stroke="var(--amber)"
        strokeWidth="2.2"
        strokeLinecap="round"
        strokeLinejoin="round"
      />
    </svg>
  );
}

/** The stroke of the small drawn icons (16-unit grid), for an `<svg>`'s attributes. */
export const iconStroke = {
  fill: 'none',
  stroke: 'currentColor',
  strokeWidth: 1.4,
  strokeLinecap: 'round',
  strokeLinejoin: 'round',
} as const;

/** Out of the main window into a window of its own. */
export function PopOutIcon() {
  return (
    <svg width="14" height="14" viewBox="0 0 16 16" aria-hidden="true" {...iconStroke}>
      <path d="M9 2.5h4.5V7M13.5 2.5L7.5 8.5M11.5 9.5v4h-9v-9h4" />
    </svg>
  );
}

/** Back into the main window. */
export function PopInIcon() {
  return (
    <svg width="14" height="14" viewBox="0 0 16 16" aria-hidden="true" {...iconStroke}>
      <path d="M7 13.5H2.5V9M2.5 13.5l6-6M4.5 6.5v-4h9v9h-4" />
    </svg>
  );
}
