import { describe, expect, test } from 'vitest';
import {
  addSection,
  addStep,
  deleteSection,
  deleteSectionQuestion,
  deleteStep,
  deleteStepQuestion,
  deletedSectionWords,
  deletedStepWords,
  dropBlankLinks,
  holdsFile,
  linkableDocs,
  moveSection,
  moveStep,
  newFileResource,
  renameChecklist,
  renameSection,
  renameStep,
  sectionBeforePointer,
  sectionDropChangesNothing,
  settleAddress,
  stepBeforePointer,
  stepDropChangesNothing,
  unpack,
  withAttached,
} from './edit';
import { isHeaded } from './logic';
import type { Checklist, Resource, Section, Step } from './types';

const step = (id: string, extra: Partial<Step> = {}): Step => ({
  id,
  title: id,
  details: '',
  resources: [],
  ...extra,
});
const section = (id: string, tasks: string[], name = id): Section => ({
  id,
  name,
  collapsed: false,
  tasks: tasks.map((t) => step(t)),
});
const checklist = (...sections: Section[]): Checklist => ({
  id: 'c',
  name: 'List',
  description: '',
  resources: [],
  sections,
});
const layout = (c: Checklist) =>
  c.sections.map((s) => `${s.id}:${s.tasks.map((t) => t.id).join(',')}`).join(' ');

describe('names', () => {
  const c = checklist(section('A', ['a1']));
  test.each([
    ['  Setup  ', 'Setup', 'Setup', 'Setup'],
    ['   ', 'Untitled checklist', 'Untitled section', 'a1'],
    ['', 'Untitled checklist', 'Untitled section', 'a1'],
  ])('renaming to %j', (text, listName, sectionName, stepTitle) => {
    expect(renameChecklist(c, text).name).toBe(listName);
    expect(renameSection(c, 'A', text).sections[0].name).toBe(sectionName);
    expect(renameStep(c, 'a1', text).sections[0].tasks[0].title).toBe(stepTitle);
  });
  test('a rename that changes nothing keeps the very same checklist', () => {
    expect(renameStep(c, 'a1', ' a1 ')).toBe(c);
    expect(renameSection(c, 'A', 'A')).toBe(c);
  });
});

describe('sections', () => {
  test('a new section is named after the count before it and added last', () => {
    const c = addSection(addSection(checklist(section('A', []))));
    expect(c.sections.map((s) => s.name)).toEqual(['A', 'Section 2', 'Section 3']);
    expect(c.sections[2]).toMatchObject({ collapsed: false, tasks: [] });
  });
  test('deleting the only section leaves one empty unnamed section, no longer headed', () => {
    const c = deleteSection(checklist(section('A', ['a1', 'a2'])), 'A');
    expect(c.sections).toHaveLength(1);
    expect(c.sections[0]).toMatchObject({ name: '', collapsed: false, tasks: [] });
    expect(c.sections[0].id).not.toBe('A');
    expect(isHeaded(c)).toBe(false);
  });
  test('unpack takes the heading off and opens the section; the steps stay', () => {
    const c = checklist({ ...section('A', ['a1']), collapsed: true });
    const u = unpack(c, 'A');
    expect(u.sections[0]).toMatchObject({ name: '', collapsed: false });
    expect(layout(u)).toBe('A:a1');
    expect(isHeaded(u)).toBe(false);
  });
  test.each([
    [section('Sound', ['x']), 'Delete “Sound” and the 1 step in it?', 'Delete 1 step', '“Sound”'],
    [section('Sound', ['x', 'y']), 'Delete “Sound” and the 2 steps in it?', 'Delete 2 steps', '“Sound”'],
    [section('Sound', []), 'Delete “Sound”?', 'Delete', '“Sound”'],
    [
      section('s', ['x'], '  '),
      'Delete “this section” and the 1 step in it?',
      'Delete 1 step',
      'that section',
    ],
  ])('the question before deleting %#', (s, message, ok, words) => {
    expect(deleteSectionQuestion(s)).toEqual({ message, title: 'Delete section', ok, cancel: 'Keep' });
    expect(deletedSectionWords(s)).toBe(words);
  });
});

describe('steps', () => {
  test('adding appends the trimmed title; a blank text adds nothing', () => {
    const c = checklist(section('A', ['a1']), section('B', []));
    const added = addStep(c, 'B', '  Plug in  ');
    expect(added.sections[1].tasks.map((t) => t.title)).toEqual(['Plug in']);
    expect(added.sections[1].tasks[0]).toMatchObject({ details: '', resources: [] });
    expect(added.sections[0]).toBe(c.sections[0]);
    expect(addStep(c, 'B', '   ')).toBe(c);
  });
  test.each<[Partial<Step>, boolean]>([
    [{}, false],
    [{ details: '  \n ' }, false],
    [{ details: 'Use the **red** cable' }, true],
    [{ resources: [{ id: 'r', kind: 'web', label: '', target: 'x' }] }, true],
  ])('deleting a step with %j asks first: %s', (extra, asks) => {
    const q = deleteStepQuestion(step('Mic', extra));
    expect(q !== null).toBe(asks);
    if (q)
      expect(q).toEqual({
        message: 'Delete “Mic” and its details?',
        title: 'Delete step',
        ok: 'Delete',
        cancel: 'Cancel',
      });
  });
  test('undo words name the step, or "that step" for a blank title', () => {
    expect(deletedStepWords(step('Mic'))).toBe('“Mic”');
    expect(deletedStepWords(step('x', { title: ' ' }))).toBe('that step');
    expect(layout(deleteStep(checklist(section('A', ['a1', 'a2'])), 'a1'))).toBe('A:a2');
  });
});

describe('moving steps', () => {
  const c = checklist(section('A', ['a1', 'a2', 'a3']), section('B', ['b1']), section('E', []));
  test.each([
    [
      'onto another section’s head: first there',
      'a2',
      { sectionId: 'B', beforeId: 'b1' },
      'A:a1,a3 B:a2,b1 E:',
    ],
    ['to the end of a section', 'a1', { sectionId: 'A', beforeId: null }, 'A:a2,a3,a1 B:b1 E:'],
    ['into an empty section', 'b1', { sectionId: 'E', beforeId: null }, 'A:a1,a2,a3 B: E:b1'],
    ['up within its section', 'a3', { sectionId: 'A', beforeId: 'a1' }, 'A:a3,a1,a2 B:b1 E:'],
    [
      'before a step that is gone: the end of that section',
      'a1',
      { sectionId: 'B', beforeId: 'zz' },
      'A:a2,a3 B:b1,a1 E:',
    ],
    [
      'into a section that is gone: the end of the last',
      'a1',
      { sectionId: 'zz', beforeId: null },
      'A:a2,a3 B:b1 E:a1',
    ],
  ])('%s', (_, id, target, expected) => {
    expect(layout(moveStep(c, id, target))).toBe(expected);
  });
  test('dropping a step before itself or just before its follower changes nothing', () => {
    for (const target of [
      { sectionId: 'A', beforeId: 'a2' },
      { sectionId: 'A', beforeId: 'a3' },
    ]) {
      expect(stepDropChangesNothing(c, 'a2', target)).toBe(true);
      expect(moveStep(c, 'a2', target)).toBe(c);
    }
    expect(stepDropChangesNothing(c, 'a3', { sectionId: 'A', beforeId: null })).toBe(true);
    expect(stepDropChangesNothing(c, 'a2', { sectionId: 'A', beforeId: 'a1' })).toBe(false);
    expect(stepDropChangesNothing(c, 'a3', { sectionId: 'B', beforeId: null })).toBe(false);
  });
  test('only the sections a move touches are new values', () => {
    const m = moveStep(c, 'a1', { sectionId: 'A', beforeId: null });
    expect(m.sections[1]).toBe(c.sections[1]);
    expect(m.sections[0]).not.toBe(c.sections[0]);
  });
});

describe('moving sections', () => {
  const c = checklist(section('A', []), section('B', []), section('C', []));
  test.each([
    ['C', 'A', 'C A B'],
    ['A', null, 'B C A'],
    ['A', 'C', 'B A C'],
    ['B', 'gone', 'A C B'],
  ])('%s before %s', (id, before, expected) => {
    expect(
      moveSection(c, id, before)
        .sections.map((s) => s.id)
        .join(' '),
    ).toBe(expected);
  });
  test('before itself or its follower changes nothing', () => {
    expect(sectionDropChangesNothing(c, 'A', 'A')).toBe(true);
    expect(sectionDropChangesNothing(c, 'A', 'B')).toBe(true);
    expect(sectionDropChangesNothing(c, 'C', null)).toBe(true);
    expect(sectionDropChangesNothing(c, 'B', 'A')).toBe(false);
    expect(moveSection(c, 'A', 'B')).toBe(c);
  });
});

describe('drop targets from the pointer', () => {
  const rows = [
    { id: 'a', top: 0, bottom: 40 },
    { id: 'b', top: 40, bottom: 60 },
  ];
  test.each([
    [5, 'a'],
    [19, 'a'],
    [20, 'b'],
    [49, 'b'],
    [50, null],
    [100, null],
  ])('a step at y=%d lands before %s', (y, id) => {
    expect(stepBeforePointer(rows, y)).toBe(id);
  });
  test.each([
    ['B', 105, 'B'],
    ['B', 115, 'C'],
    ['C', 115, null],
  ])('a section over %s at y=%d lands before %s', (over, y, expected) => {
    expect(sectionBeforePointer(['A', 'B', 'C'], over, { top: 100, bottom: 120 }, y)).toBe(expected);
  });
});

describe('resources', () => {
  const web = (id: string, target: string): Resource => ({ id, kind: 'web', label: '', target });
  test('leaving an address field keeps the normalised address, or drops a duplicate', () => {
    const list = [web('a', 'https://x.org'), web('b', 'x.org')];
    expect(settleAddress(list, 'b', 'https://y.org').map((r) => r.target)).toEqual([
      'https://x.org',
      'https://y.org',
    ]);
    expect(settleAddress(list, 'b', 'https://x.org').map((r) => r.id)).toEqual(['a']);
    // Two blank links are not duplicates of each other.
    expect(settleAddress([web('a', ''), web('b', ' ')], 'b', '')).toHaveLength(2);
    // A file with the same target is not a web duplicate.
    const file: Resource = { id: 'f', kind: 'file', label: '', target: 'https://x.org' };
    expect(settleAddress([file, web('b', '')], 'b', 'https://x.org')).toHaveLength(2);
  });
  test('leaving edit mode drops links without an address only', () => {
    const list = [
      web('a', '  '),
      web('b', 'https://x.org'),
      { id: 'f', kind: 'file', label: '', target: '' },
    ];
    expect(dropBlankLinks(list).map((r) => r.id)).toEqual(['b', 'f']);
    // Nothing to drop: the same list, so closing an editor sends no change.
    const clean = list.slice(1);
    expect(dropBlankLinks(clean)).toBe(clean);
  });
  test('the same file is the same target, or the same non-empty hash', () => {
    const held = [{ ...newFileResource('/a/plan.pdf', '0123456789abcdef') }];
    expect(held[0]).toMatchObject({ label: 'plan.pdf', kind: 'file', target: '/a/plan.pdf' });
    expect(holdsFile(held, { target: '/a/plan.pdf' })).toBe(true);
    expect(holdsFile(held, { target: '/b/copy.pdf', hash: '0123456789abcdef' })).toBe(true);
    expect(holdsFile(held, { target: '/b/copy.pdf', hash: '' })).toBe(false);
    expect(holdsFile([newFileResource('C:\\x\\y.txt')], { target: '/b/y.txt' })).toBe(false);
    expect(newFileResource('C:\\x\\y.txt')).not.toHaveProperty('hash');
  });
  test('dropped files join the list unless it holds them already', () => {
    const held = [newFileResource('/a/plan.pdf', 'aaaaaaaaaaaaaaaa')];
    const dropped = [
      newFileResource('/b/plan.pdf', 'aaaaaaaaaaaaaaaa'),
      newFileResource('/b/map.png'),
      newFileResource('/b/map.png'),
    ];
    expect(withAttached(held, dropped).map((r) => r.target)).toEqual(['/a/plan.pdf', '/b/map.png']);
  });
  test('the doc picker leaves out the page’s item and docs already linked', () => {
    const docs = [{ id: 'd1' }, { id: 'd2' }, { id: 'd3' }];
    const list: Resource[] = [{ id: 'r', kind: 'doc', label: '', target: 'd2' }];
    expect(linkableDocs(docs, 'd1', list).map((d) => d.id)).toEqual(['d3']);
  });
});
