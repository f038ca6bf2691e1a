import { describe, expect, it } from 'vitest';
import { closeMustAsk, popInWait, popInWaits, type Drawings } from './leaving';

const none: Drawings = { own: false, over: false };

describe('leaving a pop-out with drawings in it', () => {
  it.each([
    ['nothing unsaved', false, none, undefined, false],
    ['a pop-in under way', true, none, popInWaits.going, false],
    ['an unsaved drawing over the page', false, { own: false, over: true }, popInWaits.unsaved, true],
    ['both', true, { own: false, over: true }, popInWaits.going, true],
    // The own drawing's editor disables its own pop-in; the close still asks.
    ['the own drawing unsaved', false, { own: true, over: false }, undefined, true],
  ] as const)('%s', (_, poppingIn, drawings, wait, asks) => {
    expect(popInWait(poppingIn, drawings)).toBe(wait);
    expect(closeMustAsk(drawings)).toBe(asks);
  });
});
