// The page's key and head-click decisions, and where reordering may land.
import { describe, expect, it } from 'vitest';
import { editKeyStep, headClick, isInteractive, undoesOffer } from './keys';
import type { Drag, Target } from './pageActions';
import type { Checklist } from './types';
import { dropEdit, landing, refusesDragFrom } from './useReorder';

const press = (
  key: string,
  mods: Partial<{ ctrlKey: boolean; metaKey: boolean; altKey: boolean; repeat: boolean }> = {},
) => ({
  key,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  repeat: false,
  ...mods,
});

describe('E opens the editor of the step under the pointer', () => {
  it.each([
    ['e over a row', press('e'), false, 't1', 't1'],
    ['E (with Shift) over a row', press('E'), false, 't1', 't1'],
    ['e over no row', press('e'), false, null, null],
    ['e while typing in a field', press('e'), true, 't1', null],
    ['Ctrl+E', press('e', { ctrlKey: true }), false, 't1', null],
    ['⌘E', press('e', { metaKey: true }), false, 't1', null],
    ['Alt+E', press('e', { altKey: true }), false, 't1', null],
    ['a held key repeating', press('e', { repeat: true }), false, 't1', null],
    ['another key', press('r'), false, 't1', null],
  ])('%s', (_, e, typing, hovered, opens) => {
    expect(editKeyStep(e, typing, hovered)).toBe(opens);
  });
});

describe("Ctrl+Z outside a field takes the undo bar's offer", () => {
  const z = (mods: Partial<{ ctrlKey: boolean; metaKey: boolean; altKey: boolean; shiftKey: boolean }>) => ({
    ...press('z', mods),
    shiftKey: false,
    ...mods,
  });
  it.each([
    ['Ctrl+Z while the bar shows', z({ ctrlKey: true }), false, true, false, true],
    ['⌘Z on a Mac', z({ metaKey: true }), false, true, true, true],
    ['Ctrl+Z on a Mac', z({ ctrlKey: true }), false, true, true, false],
    ['Ctrl+Z in a text field', z({ ctrlKey: true }), true, true, false, false],
    ['Ctrl+Z with no bar', z({ ctrlKey: true }), false, false, false, false],
    ['Ctrl+Shift+Z (redo)', z({ ctrlKey: true, shiftKey: true }), false, true, false, false],
    ['Z alone', z({}), false, true, false, false],
  ])('%s', (_, e, typing, offering, onApple, undoes) => {
    expect(undoesOffer(e, typing, offering, onApple)).toBe(undoes);
  });
});

describe('clicks on a head', () => {
  // <summary><span class="lead"><span>grip</span></span><label><input></label><button><b>x</b></button><span>name</span></summary>
  const head = document.createElement('summary');
  head.innerHTML =
    '<span class="lead"><span class="grip">⋮</span></span><label><input type="checkbox"></label><button><b>x</b></button><span class="name">Name</span>';
  const at = (selector: string) => head.querySelector(selector);

  it.each([
    ['the head itself', () => head, false],
    ['plain text in it', () => at('.name'), false],
    ['a grip (not a control)', () => at('.grip'), false],
    ['the tick box', () => at('input'), true],
    ['the label around it', () => at('label'), true],
    ['something inside a button', () => at('b'), true],
  ])('on %s: the click belongs to a control is %s', (_, target, interactive) => {
    expect(isInteractive(target(), head)).toBe(interactive);
  });

  it('a head that is a control inside a bigger control still stops at the head', () => {
    const button = document.createElement('button');
    button.append(head);
    expect(isInteractive(at('.name'), head)).toBe(false);
    button.remove();
  });

  it.each([
    [true, true, 'pass'],
    [true, false, 'pass'],
    [false, true, 'fold'],
    [false, false, 'hold'],
  ] as const)('interactive %s, can fold %s: %s', (interactive, canFold, does) => {
    expect(headClick(interactive, canFold)).toBe(does);
  });
});

describe('reordering', () => {
  const step = (id: string) => ({ id, title: id, details: '', resources: [] });
  const c: Checklist = {
    id: 'c',
    name: 'C',
    description: '',
    resources: [],
    sections: [
      { id: 'A', name: 'A', collapsed: false, tasks: [step('a1'), step('a2')] },
      { id: 'B', name: 'B', collapsed: false, tasks: [step('b1')] },
    ],
  };
  const stepDrag: Drag = { kind: 'step', id: 'a1', from: 'A' };
  const sectionDrag: Drag = { kind: 'section', id: 'A' };
  const toStep = (sectionId: string, beforeId: string | null): Target => ({
    kind: 'step',
    to: { sectionId, beforeId },
  });
  const toSection = (before: string | null): Target => ({ kind: 'section', before });

  it.each([
    ['a step before itself', stepDrag, toStep('A', 'a1'), false],
    ['a step before its next step', stepDrag, toStep('A', 'a2'), false],
    ['a step to the end of its section', stepDrag, toStep('A', null), true],
    ['a step into another section', stepDrag, toStep('B', 'b1'), true],
    ['a step among the sections', stepDrag, toSection('B'), false],
    ['a section before itself', sectionDrag, toSection('A'), false],
    ['a section before its next section', sectionDrag, toSection('B'), false],
    ['a section to the end', sectionDrag, toSection(null), true],
    ['a section among steps', sectionDrag, toStep('B', 'b1'), false],
    ['anything nowhere', stepDrag, null, false],
  ])('%s shows a target: %s', (_, drag, t, shows) => {
    expect(landing(c, drag, t)).toBe(shows ? t : null);
  });

  it('a drop makes the move the target shows, and none for a mismatched target', () => {
    const titles = (x: Checklist) => x.sections.map((s) => `${s.id}:${s.tasks.map((t) => t.id).join(',')}`);
    expect(titles(dropEdit(stepDrag, toStep('B', null))!(c))).toEqual(['A:a2', 'B:b1,a1']);
    expect(titles(dropEdit(sectionDrag, toSection(null))!(c))).toEqual(['B:b1', 'A:a1,a2']);
    expect(dropEdit(stepDrag, toSection(null))).toBeNull();
    expect(dropEdit(sectionDrag, toStep('A', null))).toBeNull();
  });

  it('on rows and section heads only grips start drags; the step editor keeps its own', () => {
    const page = document.createElement('div');
    page.innerHTML =
      '<section><div class="vdl-section-head"><span class="vdl-grip"><i></i></span><b>Name</b></div>' +
      '<li data-vdl="step"><span>Title</span><div class="vdl-step-editor"><p>text</p></div></li></section>' +
      '<div class="vdl-description"><p>intro</p></div>';
    const at = (s: string) => page.querySelector(s);
    expect(refusesDragFrom(at('.vdl-section-head b'))).toBe(true);
    expect(refusesDragFrom(at('[data-vdl="step"] > span'))).toBe(true);
    expect(refusesDragFrom(at('.vdl-grip i'))).toBe(false);
    expect(refusesDragFrom(at('.vdl-step-editor p'))).toBe(false);
    expect(refusesDragFrom(at('.vdl-description p'))).toBe(false);
    expect(refusesDragFrom(null)).toBe(false);
  });
});
