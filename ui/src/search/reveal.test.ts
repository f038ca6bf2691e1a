// Revealing a step inside a folded section: the section is asked to unfold once, and the
// row is scrolled to only after the page shows the section open.
import { describe, expect, it, vi } from 'vitest';
import { revealStep } from './reveal';

describe('revealStep', () => {
  it('unfolds the section first, then the step, and scrolls only once the row can show', () => {
    document.body.innerHTML = `
      <section data-vdl="section"><details data-vdl="section-fold"><summary></summary>
        <li data-vdl="step" data-id="t"><details data-vdl="step-fold"><summary><span data-vdl="arrow"></span></summary></details></li>
      </details></section>`;
    const row = document.querySelector<HTMLElement>('[data-vdl="step"]')!;
    const sectionClicks = vi.fn();
    const arrowClicks = vi.fn();
    document
      .querySelector('section summary')!
      .addEventListener('click', (e) => (e.preventDefault(), sectionClicks()));
    document.querySelector('[data-vdl="arrow"]')!.addEventListener('click', arrowClicks);
    const scrolled = vi.fn();
    row.scrollIntoView = scrolled;

    const unfolding = { asked: false };
    expect([revealStep(row, unfolding), revealStep(row, unfolding)]).toEqual([false, false]);
    expect(sectionClicks).toHaveBeenCalledTimes(1);
    expect(scrolled).not.toHaveBeenCalled();

    // The library answered: the page draws the section open.
    document.querySelector<HTMLDetailsElement>('[data-vdl="section-fold"]')!.open = true;
    expect(revealStep(row, unfolding)).toBe(true);
    expect(arrowClicks).toHaveBeenCalledTimes(1);
    expect(scrolled).toHaveBeenCalledWith({ block: 'start' });
  });
});
