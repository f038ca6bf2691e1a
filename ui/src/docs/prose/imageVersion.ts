// The window's image version: raised when pictures may have changed (a drawing was
// saved here or in another window), so prose views draw their pictures afresh.
import { useSyncExternalStore } from 'react';
import { events } from '../../host/ops';

let version = 0;
const listeners = new Set<() => void>();

export function bumpImageVersion(): void {
  version += 1;
  for (const l of [...listeners]) l();
}

export function useImageVersion(): number {
  return useSyncExternalStore(
    (l) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
    () => version,
  );
}

events.listen('diagram:saved', () => bumpImageVersion());
