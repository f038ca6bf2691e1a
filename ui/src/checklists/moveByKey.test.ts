// Alt+↑/↓ moves: within a section, across into the neighbouring section (unfolding it),
// sections past each other, and the ends where nothing moves.
import { describe, expect, it } from 'vitest';
import { moveKeyDirection, movedByKey, movingFrom, type Moving } from './moveByKey';
import type { Checklist } from './types';

const step = (id: string) => ({ id, title: id.toUpperCase(), details: '', resources: [] });
const fixture: Checklist = {
  id: 'c',
  name: 'C',
  description: '',
  resources: [],
  sections: [
    { id: 'A', name: 'A', collapsed: false, tasks: [step('a1'), step('a2'), step('a3')] },
    { id: 'B', name: 'B', collapsed: true, tasks: [step('b1')] },
    { id: 'E', name: 'E', collapsed: false, tasks: [] },
  ],
};
const shape = (c: Checklist | null) =>
  c &&
  c.sections.map((s) => `${s.id}${s.collapsed ? '-' : ''}:${s.tasks.map((t) => t.id).join(',')}`).join(' ');

describe('movedByKey', () => {
  const cases: [string, Moving, -1 | 1, string | null][] = [
    ['step up within its section', { kind: 'step', id: 'a2' }, -1, 'A:a2,a1,a3 B-:b1 E:'],
    ['step down within its section', { kind: 'step', id: 'a2' }, 1, 'A:a1,a3,a2 B-:b1 E:'],
    [
      'last step down enters the next section first, unfolding it',
      { kind: 'step', id: 'a3' },
      1,
      'A:a1,a2 B:a3,b1 E:',
    ],
    [
      'first step up enters the previous section last',
      { kind: 'step', id: 'b1' },
      -1,
      'A:a1,a2,a3,b1 B-: E:',
    ],
    ['a step enters an empty section', { kind: 'step', id: 'b1' }, 1, 'A:a1,a2,a3 B-: E:b1'],
    ['the first step of the first section stays', { kind: 'step', id: 'a1' }, -1, null],
    ['section up passes its neighbour', { kind: 'section', id: 'B' }, -1, 'B-:b1 A:a1,a2,a3 E:'],
    ['section down passes its neighbour', { kind: 'section', id: 'A' }, 1, 'B-:b1 A:a1,a2,a3 E:'],
    ['the last section stays', { kind: 'section', id: 'E' }, 1, null],
    ['the first section stays', { kind: 'section', id: 'A' }, -1, null],
    ['an unknown step stays', { kind: 'step', id: 'gone' }, 1, null],
  ];
  it.each(cases)('%s', (_, what, by, expected) => {
    expect(shape(movedByKey(fixture, what, by))).toBe(expected);
  });
});

describe('which key and which row', () => {
  it('only Alt with the up and down arrows moves', () => {
    const k = (
      key: string,
      mods: Partial<Record<'altKey' | 'ctrlKey' | 'metaKey' | 'shiftKey', boolean>> = {},
    ) =>
      moveKeyDirection({
        key,
        altKey: false,
        ctrlKey: false,
        metaKey: false,
        shiftKey: false,
        repeat: false,
        ...mods,
      });
    expect([
      k('ArrowUp', { altKey: true }),
      k('ArrowDown', { altKey: true }),
      k('ArrowDown'),
      k('ArrowDown', { altKey: true, shiftKey: true }),
      k('ArrowUp', { altKey: true, ctrlKey: true }),
      k('ArrowLeft', { altKey: true }),
    ]).toEqual([-1, 1, null, null, null, null]);
  });

  it('a focused step row or section head moves; typing, the editor and a section body do not', () => {
    document.body.innerHTML = `
      <section data-vdl="section" data-id="S">
        <summary class="vdl-section-head"><input id="all" type="checkbox"></summary>
        <input id="add">
        <li data-vdl="step" data-id="T"><input id="tick" type="checkbox">
          <div class="vdl-step-editor"><button id="inEditor"></button></div></li>
      </section>`;
    const at = (id: string, typing = false) => movingFrom(document.getElementById(id), typing);
    expect(at('tick')).toEqual({ kind: 'step', id: 'T' });
    expect(at('all')).toEqual({ kind: 'section', id: 'S' });
    expect(at('add', true)).toBeNull();
    expect(at('add')).toBeNull();
    expect(at('inEditor')).toBeNull();
  });
});
