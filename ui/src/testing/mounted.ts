// What every component test sets up: a React root on a fresh element in the document
// for each test, unmounted and removed after it. Tests only; nothing in the program
// imports it.
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach } from 'vitest';

// React's act() warns unless it is told it runs in a test.
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export interface Mounted {
  /** The element the root draws into, in the document for the test's length. */
  readonly host: HTMLDivElement;
  readonly root: Root;
}

/** A root mounted before each test of the calling file (or describe block) and gone after it. */
export function mountedPerTest(): Mounted {
  let host: HTMLDivElement | null = null;
  let root: Root | null = null;
  beforeEach(() => {
    host = document.createElement('div');
    document.body.append(host);
    root = createRoot(host);
  });
  afterEach(() => {
    act(() => root?.unmount());
    host?.remove();
    host = root = null;
  });
  return {
    get host() {
      if (!host) throw new Error('mounted only while a test runs');
      return host;
    },
    get root() {
      if (!root) throw new Error('mounted only while a test runs');
      return root;
    },
  };
}
