import { describe, expect, it } from 'vitest';
import { parsePopoutAddress, popoutAddress, popoutLabel } from './address';

describe('a window reads its own address', () => {
  it.each([
    ['?popout=doc&project=p1&id=d1', { kind: 'doc', projectId: 'p1', id: 'd1' }],
    ['?popout=diagram&project=p%201&id=a%26b', { kind: 'diagram', projectId: 'p 1', id: 'a&b' }],
    ['', null],
    ['?popout=doc&project=p1', null],
    ['?popout=doc&project=&id=d1', null],
    ['?popout=project&project=p1&id=d1', null],
    ['?popout=1', null],
  ])('%s', (search, expected) => {
    expect(parsePopoutAddress(search)).toEqual(expected);
  });

  it('reads back what the main window writes, whatever the ids hold', () => {
    const t = { kind: 'checklist' as const, projectId: 'p/1?x=#', id: 'c&id=2' };
    expect(parsePopoutAddress(popoutAddress(t).slice('index.html'.length))).toEqual(t);
  });
});

describe('pop-out labels', () => {
  it('counts up from 2 past the labels taken, the first free one winning', () => {
    const taken = new Set(['popout-doc-d1', 'popout-doc-d1-2', 'popout-doc-d1-4']);
    expect(popoutLabel({ kind: 'doc', id: 'd1' }, (l) => taken.has(l))).toBe('popout-doc-d1-3');
    expect(popoutLabel({ kind: 'doc', id: 'd2' }, (l) => taken.has(l))).toBe('popout-doc-d2');
  });
});
