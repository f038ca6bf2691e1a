// Keeps one part of the window from taking the rest down with it: when a page or a
// sidebar section cannot be drawn (a record in a shape nothing expected), that part
// shows a short line, the failure goes to crash.log, and everything else stays usable.
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { app } from '../host/ops';

/** The crash log's text for a failure caught while drawing (the same three parts as
 * the window's own crash log: kind, message, stack). */
export function crashText(part: string, error: unknown, info?: ErrorInfo): string {
  const message = error instanceof Error ? error.message : String(error);
  const stack = error instanceof Error && error.stack ? error.stack : '(no stack)';
  // Part of the stack (no blank line), so the log keeps its three parts.
  const where = info?.componentStack
    ? `\nwhile drawing ${part}:${info.componentStack.replace(/\n\s*\n/g, '\n')}`
    : '';
  return `error\n\n${message}\n\n${stack}${where}`;
}

interface GuardProps {
  /** What the part is, for the log ("the page", "the Checklists section"). */
  part: string;
  /** Shown in place of the part. */
  fallback: ReactNode;
  /** Draws the part again when this changes (another item, a changed library). */
  resetKey?: unknown;
  children?: ReactNode;
  /** Draws the part; called inside the guard, so a failure while building it is caught. */
  render?: () => ReactNode;
}

interface GuardState {
  failed: boolean;
  key: unknown;
}

export class Guard extends Component<GuardProps, GuardState> {
  state: GuardState = { failed: false, key: this.props.resetKey };

  static getDerivedStateFromError(): Partial<GuardState> {
    return { failed: true };
  }

  static getDerivedStateFromProps(props: GuardProps, state: GuardState): Partial<GuardState> | null {
    return props.resetKey !== state.key ? { failed: false, key: props.resetKey } : null;
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error(`Could not show ${this.props.part}`, error);
    app.crashLog(crashText(this.props.part, error, info)).catch(() => {
      /* a crash log that cannot be written is ignored */
    });
  }

  render() {
    if (this.state.failed) return this.props.fallback;
    return this.props.render ? <Drawn render={this.props.render} /> : this.props.children;
  }
}

function Drawn({ render }: { render: () => ReactNode }) {
  return <>{render()}</>;
}
