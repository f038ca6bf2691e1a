import { describe, expect, it } from 'vitest';
import { applyPatch } from './mirror';

describe('applyPatch', () => {
  const a = { id: 'a', n: 1 };
  const b = { id: 'b', n: 2 };
  const c = { id: 'c', n: 3, deep: { x: [1, 2] } };
  const before = { activeProjectId: 'a', projects: [a, b, c] };

  it('keeps unchanged records as the very same objects', () => {
    const patch = {
      activeProjectId: 'c',
      projects: [
        { $vdl: 'at', i: 2 },
        { $vdl: 'in', i: 0, v: { id: 'a', n: 10 } },
        { id: 'd', n: 4 },
      ],
    };
    const after = applyPatch<typeof before>(before, patch);
    expect(after).toEqual({ activeProjectId: 'c', projects: [c, { id: 'a', n: 10 }, { id: 'd', n: 4 }] });
    expect(after.projects[0]).toBe(c);
  });

  it('"same" keeps the old value at that place, at any depth', () => {
    const after = applyPatch<typeof before>(before, {
      activeProjectId: 'a',
      projects: [
        { $vdl: 'at', i: 0 },
        { $vdl: 'at', i: 1 },
        { $vdl: 'in', i: 2, v: { id: 'c', n: 4, deep: { $vdl: 'same' } } },
      ],
    });
    expect(after.projects[2]).not.toBe(c);
    expect((after.projects[2] as typeof c).deep).toBe(c.deep);
    expect(applyPatch(before, { $vdl: 'same' })).toBe(before);
  });

  it('takes raw values as they are', () => {
    const raw = { $vdl: 'same', looks: 'like a marker' };
    expect(applyPatch(before, { $vdl: 'raw', v: raw })).toBe(raw);
  });

  it('changes a long text in place, counting UTF-16 units as the engine sends them', () => {
    const doc = { id: 'd', body: 'a😀b — c' };
    // 😀 is two units: [3, 4) is "b".
    const after = applyPatch<typeof doc>(doc, {
      body: { $vdl: 'splice', from: 3, to: 4, insert: 'B!' },
      id: 'd',
    });
    expect(after.body).toBe('a😀B! — c');
    expect(applyPatch(doc, { body: { $vdl: 'splice', from: 0, to: 0, insert: '>' }, id: 'd' })).toEqual({
      id: 'd',
      body: '>a😀b — c',
    });
  });

  it('refuses a patch that does not fit', () => {
    expect(() => applyPatch(before, { projects: [{ $vdl: 'at', i: 9 }] })).toThrow(/does not fit/);
    expect(() => applyPatch(before, { $vdl: 'at', i: 0 })).toThrow(/does not fit/);
    for (const bad of [
      { $vdl: 'splice', from: 2, to: 1, insert: '' },
      { $vdl: 'splice', from: 0, to: 99, insert: '' },
      { $vdl: 'splice', from: 0, to: 1 },
    ])
      expect(() => applyPatch({ body: 'short' }, { body: bad })).toThrow(/does not fit/);
    expect(() => applyPatch({ body: 7 }, { body: { $vdl: 'splice', from: 0, to: 0, insert: 'x' } })).toThrow(
      /does not fit/,
    );
  });
});
