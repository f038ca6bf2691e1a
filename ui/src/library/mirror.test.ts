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

  it('refuses a patch that does not fit', () => {
    expect(() => applyPatch(before, { projects: [{ $vdl: 'at', i: 9 }] })).toThrow(/does not fit/);
    expect(() => applyPatch(before, { $vdl: 'at', i: 0 })).toThrow(/does not fit/);
  });
});
