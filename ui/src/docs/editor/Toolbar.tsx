// The editor's toolbar: formatting, links, pictures and drawings, the Markdown source
// switch and "Done editing". Its buttons never take the focus from the text.
import type { ReactNode } from 'react';
import type { EditorState, TransactionSpec } from '@codemirror/state';
import { shortcut } from '../../kit/platform';
import { codeBlock, divider, indent, linePrefix, outdent, toggleInline } from './commands';

export interface ToolbarProps {
  /** Runs a command on the text and gives the text the focus back. */
  run: (command: (s: EditorState) => TransactionSpec | null) => void;
  onWebLink: (button: HTMLElement) => void;
  onItemLink: (button: HTMLElement) => void;
  onImage: () => void;
  /** An image is being added: its button waits. */
  busy: boolean;
  onDiagram: (button: HTMLElement) => void;
  source: boolean;
  onSource: () => void;
  onDone?: () => void;
}

export function Toolbar(props: ToolbarProps) {
  const { run, source } = props;
  const tool = (
    label: ReactNode,
    title: string,
    action: (button: HTMLButtonElement) => void,
    extra: Record<string, unknown> = {},
  ) => (
    <button
      type="button"
      className="vdl-editor-tool"
      title={title}
      aria-label={title}
      onMouseDown={(e) => e.preventDefault()}
      onClick={(e) => action(e.currentTarget)}
      {...extra}
    >
      {label}
    </button>
  );
  return (
    <div className="vdl-editor-toolbar" role="toolbar" aria-label="Formatting">
      {tool(<b>B</b>, `Bold (${shortcut('B')})`, () => run((s) => toggleInline(s, 'bold')))}
      {tool(<i>I</i>, `Italic (${shortcut('I')})`, () => run((s) => toggleInline(s, 'italic')))}
      {tool(<s>S</s>, 'Strikethrough', () => run((s) => toggleInline(s, 'strike')))}
      {tool(<code>`</code>, `Code, inline (${shortcut('E')})`, () => run((s) => toggleInline(s, 'code')))}
      <span className="vdl-editor-sep" />
      {tool('H1', "Heading — folds, and is listed in a doc's Contents", () =>
        run((s) => linePrefix(s, 'h1')),
      )}
      {tool('H2', 'Subheading — stays open, under its heading', () => run((s) => linePrefix(s, 'h2')))}
      {tool('•', 'Bullet list', () => run((s) => linePrefix(s, 'bullet')))}
      {tool('→', 'Indent (sub-bullet)', () => run(indent))}
      {tool('←', 'Outdent', () => run(outdent))}
      {tool('1.', 'Numbered list', () => run((s) => linePrefix(s, 'numbered')))}
      {tool(<code>&gt;</code>, 'Quote', () => run((s) => linePrefix(s, 'quote')))}
      {tool(<code>```</code>, 'Code block', () => run(codeBlock))}
      {tool('—', 'Divider', () => run(divider))}
      <span className="vdl-editor-sep" />
      {tool(<ToolIcon path={TOOL_ICONS.link} />, 'Web link', props.onWebLink)}
      {tool(<ToolIcon path={TOOL_ICONS.item} />, 'Link to a checklist or doc', props.onItemLink)}
      {tool(
        props.busy ? '…' : <ToolIcon path={TOOL_ICONS.picture} />,
        'Insert an image (copied into the project)',
        props.onImage,
        {
          disabled: props.busy,
        },
      )}
      {tool(
        <>
          <DiagramIcon /> Diagram
        </>,
        'Draw a diagram, or place one you already have',
        props.onDiagram,
      )}
      <span className="vdl-editor-spacer" />
      {tool(
        'Markdown',
        source ? 'Back to seeing it as it will read' : 'See the Markdown that is really written',
        props.onSource,
        { 'aria-pressed': source ? 'true' : 'false' },
      )}
      {props.onDone && (
        <button type="button" className="vdl-small-button vdl-editor-done" onClick={props.onDone}>
          Done editing
        </button>
      )}
    </div>
  );
}

// Drawn, not typed: emoji need a font that many systems lack.
const TOOL_ICONS = {
  link: 'M6.5 9.5l3-3M7 4.5l1.2-1.2a2.5 2.5 0 0 1 3.5 3.5L10.5 8M9 11.5l-1.2 1.2a2.5 2.5 0 0 1-3.5-3.5L5.5 8',
  item: 'M4 2h5l3 3v9H4zM9 2v3h3M6 8.5h4M6 11h2.5',
  picture: 'M2 3h12v10H2zM2 11l3.5-3.5 3 3 2-2L14 12M10.5 6h.01',
};

function ToolIcon({ path }: { path: string }) {
  return (
    <svg
      className="vdl-icon"
      width="14"
      height="14"
      viewBox="0 0 16 16"
      aria-hidden="true"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.4"
      strokeLinecap="round"
      strokeLinejoin="round"
    >
      <path d={path} />
    </svg>
  );
}

function DiagramIcon() {
  return (
    <svg
      className="vdl-icon"
      width="13"
      height="13"
      viewBox="0 0 16 16"
      aria-hidden="true"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.4"
    >
      <rect x="1.5" y="1.5" width="5" height="4" rx="1" />
      <rect x="9.5" y="10.5" width="5" height="4" rx="1" />
      <path d="M4 5.5v4.5a2 2 0 0 0 2 2h3.5" />
    </svg>
  );
}
