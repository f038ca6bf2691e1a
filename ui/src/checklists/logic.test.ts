import { describe, expect, it } from 'vitest';
import {
  checkAllState,
  currentRun,
  detailsShown,
  firstNumbers,
  hasPictureReference,
  isHeaded,
  percentDone,
  pressDetails,
  resourceLabel,
  resourceNote,
  resourceTooltip,
  ticks,
  withSectionFolded,
} from './logic';
import type { Checklist, Resource, Section } from './types';

const section = (id: string, name: string, n: number): Section => ({
  id,
  name,
  collapsed: false,
  tasks: Array.from({ length: n }, (_, i) => ({
    id: `${id}-${i}`,
    title: `Step ${i}`,
    details: '',
    resources: [],
  })),
});
const checklist = (sections: Section[]): Checklist => ({
  id: 'c',
  name: 'C',
  description: '',
  resources: [],
  sections,
});

describe('numbering and heads', () => {
  it('runs numbers on across sections, empty sections included', () => {
    expect(
      firstNumbers([section('a', 'A', 3), section('b', 'B', 0), section('c', 'C', 2), section('d', 'D', 1)]),
    ).toEqual([1, 4, 4, 6]);
  });

  it.each([
    ['no section', [], false],
    ['one section with a blank name', [section('a', '  ', 2)], false],
    ['one named section', [section('a', 'Setup', 2)], true],
    ['two sections, both blank', [section('a', '', 1), section('b', '', 1)], true],
  ])('%s: headed is %s', (_, sections, headed) => {
    expect(isHeaded(checklist(sections as Section[]))).toBe(headed);
  });
});

describe('ticks and tallies', () => {
  it('ignores run ids that match no step, and takes the latest run', () => {
    const steps = section('a', '', 3).tasks;
    const project = {
      runs: [
        { id: 'r1', checklistId: 'c', startedAt: '2024-01-01T00:00:00.000Z', done: ['a-0'] },
        { id: 'r2', checklistId: 'c', startedAt: '2024-02-01T00:00:00.000Z', done: ['a-1', 'gone'] },
        { id: 'r3', checklistId: 'other', startedAt: '2025-01-01T00:00:00.000Z', done: ['a-2'] },
      ],
    };
    const run = currentRun(project, 'c');
    expect(run?.id).toBe('r2');
    expect(ticks(steps, new Set(run?.done))).toEqual([false, true, false]);
    expect(currentRun({ runs: [] }, 'c')).toBeUndefined();
  });

  it.each([
    [1, 3, 33],
    [2, 3, 67],
    [1, 8, 13], // 12.5 rounds half up
    [0, 41, 0],
    [41, 41, 100],
    [0, 0, 0],
  ])('%i of %i fills %i%%', (done, total, percent) => {
    expect(percentDone(done, total)).toBe(percent);
  });

  it.each([
    [0, 0, { checked: false, indeterminate: false, disabled: true }],
    [0, 3, { checked: false, indeterminate: false, disabled: false }],
    [2, 3, { checked: false, indeterminate: true, disabled: false }],
    [3, 3, { checked: true, indeterminate: false, disabled: false }],
  ])('check-all with %i of %i', (done, total, state) => {
    expect(checkAllState(done, total)).toEqual(state);
  });
});

describe('the details pulse', () => {
  it('follows stepsOpen until pressed, then what the presses set', () => {
    let pulse = { count: 0, shown: false };
    expect(detailsShown(pulse, true)).toBe(true);
    expect(detailsShown(pulse, false)).toBe(false);
    pulse = pressDetails(pulse, true); // showed "Hide details": now hidden
    expect(pulse).toEqual({ count: 1, shown: false });
    expect(detailsShown(pulse, true)).toBe(false); // stepsOpen no longer counts
    pulse = pressDetails(pulse, true);
    expect(detailsShown(pulse, false)).toBe(true);
  });
});

describe('picture references', () => {
  it.each([
    ['![a](x.png)', true],
    ['text ![](images/a.png) more', true],
    ['![a] (x.png)', false],
    ['[a](x.png)', false],
    ['![a]b](x)', false],
    ['', false],
  ])('%j → %s', (text, has) => {
    expect(hasPictureReference(text)).toBe(has);
  });
});

describe('resource entries', () => {
  const items = { checklists: [{ id: 'c1', name: 'Packing' }], docs: [{ id: 'd1', name: 'Venue' }] };
  const r = (kind: Resource['kind'], label: string, target: string): Resource => ({
    id: 'r',
    kind,
    label,
    target,
  });
  it.each([
    [r('doc', '', 'd1'), 'Venue', '· doc', 'Open doc'],
    [r('doc', '', 'd9'), '(missing doc)', '· doc', 'Open doc'],
    [r('checklist', '  ', 'c1'), 'Packing', '· checklist', 'Open checklist'],
    [r('checklist', '', 'zz'), '(missing checklist)', '· checklist', 'Open checklist'],
    [r('web', '', 'https://example.org'), 'https://example.org', '↗', 'https://example.org'],
    [r('file', 'Map', '/tmp/map.pdf'), 'Map', '· file', '/tmp/map.pdf'],
  ])('%o', (res, label, note, tip) => {
    expect(resourceLabel(res, items)).toBe(label);
    expect(resourceNote(res.kind)).toBe(note);
    expect(resourceTooltip(res)).toBe(tip);
  });
});

it('folding a section changes only that section and shares the others', () => {
  const c = checklist([section('a', 'A', 1), section('b', 'B', 1)]);
  const folded = withSectionFolded(c, 'b', true);
  expect(folded.sections[0]).toBe(c.sections[0]);
  expect(folded.sections[1].collapsed).toBe(true);
  expect(c.sections[1].collapsed).toBe(false);
  expect(withSectionFolded(folded, 'b', false).sections[1].collapsed).toBe(false);
});
