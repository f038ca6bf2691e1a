// The doc page's fold memory and contents row, apart from the page so that their
// rules are checked without one.

/** The local-storage key of a doc's fold memory. */
export const foldKey = (docId: string) => `vandrel:folds:${docId}`;

/** The remembered heading texts: anything that is not a JSON array reads as none; non-strings are dropped. */
export function readFolds(raw: string | null): string[] {
  if (raw === null) return [];
  try {
    const value: unknown = JSON.parse(raw);
    return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];
  } catch {
    return [];
  }
}

export function loadFolds(storage: Storage, docId: string): string[] {
  try {
    return readFolds(storage.getItem(foldKey(docId)));
  } catch {
    return [];
  }
}

/** Stores the headings of the closed folds, or removes the key when none is closed. */
export function saveFolds(storage: Storage, docId: string, closed: string[]): void {
  try {
    if (closed.length === 0) storage.removeItem(foldKey(docId));
    else storage.setItem(foldKey(docId), JSON.stringify(closed));
  } catch (e) {
    console.error('Could not remember the folds', e);
  }
}

export interface ContentsEntry {
  id: string;
  level: number;
  text: string;
}

/** The entries at the smallest level present, with text; fewer than two means no contents row. */
export function contentsEntries(headings: ContentsEntry[]): ContentsEntry[] {
  const withText = headings.map((h) => ({ ...h, text: h.text.trim() }));
  if (withText.length === 0) return [];
  const smallest = Math.min(...withText.map((h) => h.level));
  const kept = withText.filter((h) => h.level === smallest && h.text !== '');
  return kept.length >= 2 ? kept : [];
}

/** The fold switch: "Open all" when there is a fold and every fold is closed. */
export function foldSwitch(folds: { open: boolean }[]): { allClosed: boolean; label: string; title: string } {
  const allClosed = folds.length > 0 && folds.every((f) => !f.open);
  return allClosed
    ? { allClosed, label: 'Open all', title: 'Open every section' }
    : { allClosed, label: 'Fold all', title: 'Fold every section' };
}

/** A heading's text for the fold memory: its text content, trimmed. */
export function foldHeading(details: HTMLDetailsElement): string {
  return details.querySelector(':scope > summary')?.textContent?.trim() ?? '';
}

/**
 * The fold memory to keep after a change: the closed folds on the page, and, while a
 * long doc is still being drawn, the remembered folds that are not on the page yet (a
 * fold further down is not forgotten just because it has not been drawn).
 */
export function foldsToRemember(
  remembered: readonly string[],
  drawn: readonly { heading: string; open: boolean }[],
  complete: boolean,
): string[] {
  const closed = drawn.filter((d) => !d.open).map((d) => d.heading);
  if (complete) return closed;
  const onPage = new Set(drawn.map((d) => d.heading));
  return [...closed, ...remembered.filter((h) => !onPage.has(h))];
}

/** Whether two contents rows list the same entries. */
export function sameEntries(a: readonly ContentsEntry[], b: readonly ContentsEntry[]): boolean {
  return (
    a.length === b.length &&
    a.every((e, i) => e.id === b[i].id && e.text === b[i].text && e.level === b[i].level)
  );
}
