import { describe, expect, it } from 'vitest';
import { builtInTriangle, sceneOf, storedScene, withBuiltIns } from './files';

describe('reading a stored scene', () => {
  it.each([
    ['missing', null],
    ['not an object', 'text'],
    ['an array', [1, 2]],
    ['without elements', { type: 'excalidraw', version: 2 }],
    ['elements not a list', { elements: { a: 1 } }],
    ['elements without types', { elements: [{ id: 'a' }] }],
  ])('%s opens as no scene', (_what, value) => {
    expect(sceneOf(value)).toBeNull();
  });

  it('keeps elements and files, and fills in what an older file lacks', () => {
    const rect = { id: 'r', type: 'rectangle' };
    expect(sceneOf({ elements: [rect] })).toEqual({
      type: 'excalidraw',
      version: 2,
      elements: [rect],
      appState: { viewBackgroundColor: '#ffffff' },
      files: {},
    });
    const files = { f1: { id: 'f1', dataURL: 'data:image/png;base64,AA==' } };
    expect(sceneOf({ elements: [], files, appState: { viewBackgroundColor: '#123456' } })).toMatchObject({
      files,
      appState: { viewBackgroundColor: '#123456' },
    });
  });
});

describe('the stored form', () => {
  it('holds the live elements in order and always a white canvas', () => {
    const kept = { id: 'a', type: 'rectangle', isDeleted: false };
    const gone = { id: 'b', type: 'rectangle', isDeleted: true };
    const scene = storedScene([kept, gone, { ...kept, id: 'c' }] as never, {});
    expect(Object.keys(scene)).toEqual(['type', 'version', 'elements', 'appState', 'files']);
    expect(scene.elements.map((e) => e.id)).toEqual(['a', 'c']);
    expect(scene.appState).toEqual({ viewBackgroundColor: '#ffffff' });
  });
});

describe('the shape library', () => {
  it.each([
    ['no library', null, [builtInTriangle.id]],
    ['the user shapes', [{ id: 'mine' }], ['mine', builtInTriangle.id]],
    [
      'old numbered built-ins dropped',
      [{ id: 'built-in-3' }, { id: 'built-in-x' }],
      ['built-in-x', builtInTriangle.id],
    ],
    ['the triangle once', [{ id: builtInTriangle.id }, { id: 'mine' }], [builtInTriangle.id, 'mine']],
  ])('%s', (_what, items, ids) => {
    expect(withBuiltIns(items).map((i) => (i as { id: string }).id)).toEqual(ids);
  });

  it('draws the triangle as a closed line 120 wide and 104 high', () => {
    const [line] = builtInTriangle.elements;
    expect(line).toMatchObject({
      type: 'line',
      width: 120,
      height: 104,
      roundness: null,
      fillStyle: 'solid',
    });
    expect(line.points).toEqual([
      [0, 0],
      [60, -104],
      [120, 0],
      [0, 0],
    ]);
  });
});
