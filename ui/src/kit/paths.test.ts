import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { isPicturePath, lastComponent, pictureExtensions } from './paths';

describe('path texts', () => {
  it.each([
    ['/home/sam/Event/plan.pdf', 'plan.pdf'],
    ['C:\\Users\\sam\\run sheet.docx', 'run sheet.docx'],
    ['/home/sam/Event/', 'Event'],
    ['mixed/sep\\name.txt', 'name.txt'],
    ['plain', 'plain'],
    ['/', '/'],
  ])('last component of %j is %j', (path, name) => expect(lastComponent(path)).toBe(name));

  it.each([
    ['/p/Stage.PNG', true],
    ['C:\\p\\map.svg', true],
    ['/p/photo.heic', false],
    ['/p.png/notes', false],
    ['/p/png', false],
  ])('%j is a picture a page places: %s', (path, yes) => expect(isPicturePath(path)).toBe(yes));

  it('places exactly the pictures the engine serves with an image type', () => {
    const engine = readFileSync(join(__dirname, '../../../core/library/names.cpp'), 'utf8');
    const imageTypes = [...engine.matchAll(/\{"(\w+)", "image\/[\w+.-]+"\}/g)].map((m) => m[1]);
    expect(imageTypes.length).toBeGreaterThan(0);
    expect([...pictureExtensions].sort()).toEqual([...new Set(imageTypes)].sort());
  });
});
