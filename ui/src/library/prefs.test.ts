import { afterEach, describe, expect, it } from 'vitest';
import {
  PrefCell,
  defaultSettings,
  normaliseZoom,
  readArrangements,
  readSettings,
  readSidebarWidth,
  readZoom,
  stepZoom,
} from './prefs';

describe('reading the settings record', () => {
  it.each([
    ['nothing stored', null, {}],
    ['not JSON', '{pictures:', {}],
    ['JSON that is not an object', '[true]', {}],
    ['null', 'null', {}],
    ['a text where a boolean belongs', '{"pictures":"false"}', {}],
    [
      'booleans as stored',
      '{"pictures":false,"hints":false,"stepsOpen":true}',
      { pictures: false, hints: false, stepsOpen: true },
    ],
    ['width halfway between two: the smaller', '{"readingWidth":1000}', {}],
    ['width nearer the widest', '{"readingWidth":1300}', { readingWidth: 1400 }],
    ['width far below', '{"readingWidth":10}', { readingWidth: 740 }],
    ['width as text', '{"readingWidth":"1400"}', {}],
    ['theme allowed', '{"diagramTheme":"dark"}', { diagramTheme: 'dark' }],
    ['theme unknown', '{"diagramTheme":"blue"}', {}],
  ])('%s', (_, text, changes) => {
    expect(readSettings(text)).toEqual({ ...defaultSettings, ...changes });
  });

  it('drops fields it does not know', () => {
    expect(Object.keys(readSettings('{"extra":1,"pictures":false}')).sort()).toEqual(
      Object.keys(defaultSettings).sort(),
    );
  });
});

describe('zoom', () => {
  it.each([
    [1.3, 1.25],
    [1.175, 1.1],
    [0, 1],
    [-2, 1],
    [Number.NaN, 1],
    [Number.POSITIVE_INFINITY, 1],
    ['1.4', 1],
    [9, 2],
    [0.01, 0.7],
  ])('%s normalises to %s', (z, want) => {
    expect(normaliseZoom(z)).toBe(want);
  });

  it.each([
    [1.3, 'in', 1.4],
    [2, 'in', 2],
    [0.7, 'out', 0.7],
    [1, 'out', 0.9],
    [1.25, 'out', 1.1],
    [1.6, 'reset', 1],
  ] as const)('from %s, %s gives %s', (z, how, want) => {
    expect(stepZoom(z, how)).toBe(want);
  });

  it.each([
    [null, 1],
    ['', 1],
    ['abc', 1],
    ['1.3', 1.25],
    ['0.8', 0.8],
  ])('stored %j reads as %s', (text, want) => {
    expect(readZoom(text)).toBe(want);
  });
});

describe('sidebar width', () => {
  it.each([
    [null, 260],
    ['0', 260],
    ['abc', 260],
    ['', 260],
    ['1000', 460],
    ['100', 190],
    ['-50', 190],
    ['300', 300],
    ['312.5', 312.5],
  ])('stored %j reads as %s', (text, want) => {
    expect(readSidebarWidth(text)).toBe(want);
  });
});

describe('arrangements', () => {
  it.each([
    [null, {}],
    ['nonsense', {}],
    ['["name"]', {}],
    [
      '{"checklist":"name","doc":"sideways","linked":"recent","other":"name"}',
      { checklist: 'name', linked: 'recent' },
    ],
  ])('%j reads as %j', (text, want) => {
    expect(readArrangements(text)).toEqual(want);
  });
});

describe('preference cell', () => {
  afterEach(() => localStorage.clear());

  it('falls back to the initial value when parsing throws, and writes on set', () => {
    localStorage.setItem('vandrel:test', 'bad');
    const cell = new PrefCell(7, {
      key: 'vandrel:test',
      parse: (t) => {
        const n = Number(t);
        if (Number.isNaN(n)) throw new Error('not a number');
        return n;
      },
    });
    expect(cell.get()).toBe(7);
    const seen: number[] = [];
    cell.subscribe((v) => seen.push(v));
    cell.set(12);
    expect(localStorage.getItem('vandrel:test')).toBe('12');
    expect(seen).toEqual([12]);
  });

  it('follows another window through the storage event unless told not to', () => {
    const parse = (t: string | null) => (t === null ? 0 : Number(t));
    const following = new PrefCell(0, { key: 'vandrel:a', parse });
    const own = new PrefCell(0, { key: 'vandrel:a', parse, follow: false });
    const seen: number[] = [];
    following.subscribe((v) => seen.push(v));
    window.dispatchEvent(
      new StorageEvent('storage', { key: 'vandrel:a', newValue: '5', storageArea: localStorage }),
    );
    window.dispatchEvent(
      new StorageEvent('storage', { key: 'vandrel:other', newValue: '9', storageArea: localStorage }),
    );
    expect(following.get()).toBe(5);
    expect(own.get()).toBe(0);
    // Cleared storage names no key: back to what nothing stored reads as.
    window.dispatchEvent(new StorageEvent('storage', { key: null, storageArea: localStorage }));
    expect(following.get()).toBe(0);
    expect(seen).toEqual([5, 0]);
  });
});
