// The item the user has just asked for ("New checklist", "New doc"): its page opens with
// the name ready to rename. One mark, taken by the first page of that kind that shows
// a different item within a few seconds of the request, so a page merely drawn again
// never opens its name field by itself.
import { useEffect, useState } from 'react';

export type FreshKind = 'checklist' | 'doc';

const freshFor = 5000;
let mark: { kind: FreshKind; at: number } | null = null;

/** Called when an item of `kind` is being made: the next page of that kind to show takes it. */
export function expectNewItem(kind: FreshKind, now = Date.now()): void {
  mark = { kind, at: now };
}

/** Whether a page of `kind` showing now is the one just made (the mark is used up). */
export function takeNewItem(kind: FreshKind, now = Date.now()): boolean {
  if (!mark || mark.kind !== kind || now - mark.at > freshFor) return false;
  mark = null;
  return true;
}

/** True for the page of `id` when it is the item just made; asked again when `id` changes. */
export function useFreshItem(kind: FreshKind, id: string): boolean {
  const [fresh, setFresh] = useState<string | null>(null);
  useEffect(() => {
    if (takeNewItem(kind)) setFresh(id);
  }, [kind, id]);
  return fresh === id;
}
