// Showing a search result's place once its page has drawn: a step's section and the
// step itself are unfolded and the row scrolled to sit under the pinned head; a doc
// scrolls to the heading the hit came under. Pages draw after the host answers, so the
// place is looked for on each frame for a while.
import type { SearchResult } from '../host/search';

const tries = 180; // frames, about three seconds

function findStep(doc: Document, stepId: string): HTMLElement | null {
  return doc.querySelector<HTMLElement>(`[data-vdl="step"][data-id="${CSS.escape(stepId)}"]`);
}

function findHeading(doc: Document, heading: string): HTMLElement | null {
  const wanted = heading.trim();
  for (const h of doc.querySelectorAll<HTMLElement>('h1, h2, h3, h4, h5, h6'))
    if (h.textContent?.trim() === wanted && !h.closest('[data-vdl="page-head"]')) return h;
  return null;
}

function scrollUnderHead(el: HTMLElement) {
  el.style.scrollMarginTop = 'calc(var(--vdl-pinned, 0px) + var(--vdl-section-pinned, 0px) + 0.8rem)';
  el.scrollIntoView({ block: 'start' });
  el.classList.add('vdl-revealed');
  setTimeout(() => el.classList.remove('vdl-revealed'), 1700);
}

/**
 * One look at a step's row: a folded section is unfolded first (by the switch a click
 * uses; the page draws it open once the library answers), and only then is the step
 * unfolded and scrolled to, since a row inside a folded section has no place to scroll
 * to. True once the row is shown.
 */
export function revealStep(row: HTMLElement, unfolding: { asked: boolean }): boolean {
  const section = row.closest<HTMLElement>('[data-vdl="section"]');
  const sectionFold = section?.querySelector<HTMLDetailsElement>(':scope > details[data-vdl="section-fold"]');
  if (sectionFold && !sectionFold.open) {
    if (!unfolding.asked) sectionFold.querySelector('summary')?.click();
    unfolding.asked = true;
    return false;
  }
  const fold = row.querySelector<HTMLDetailsElement>('details[data-vdl="step-fold"]');
  const arrow = row.querySelector<HTMLElement>('[data-vdl="arrow"]');
  if (fold && !fold.open && arrow) arrow.click();
  scrollUnderHead(row);
  return true;
}

/** Looks for the result's place on each frame until it shows, then reveals it. */
export function revealWhenDrawn(result: SearchResult, doc: Document = document): Promise<boolean> {
  return new Promise((resolve) => {
    let left = tries;
    const unfolding = { asked: false };
    const look = () => {
      if (result.stepId) {
        const row = findStep(doc, result.stepId);
        if (row && revealStep(row, unfolding)) return resolve(true);
      } else if (result.kind === 'doc' && result.heading) {
        const h = findHeading(doc, result.heading);
        if (h) return resolve((scrollUnderHead(h), true));
      } else {
        return resolve(true);
      }
      if (--left <= 0) return resolve(false);
      requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  });
}
