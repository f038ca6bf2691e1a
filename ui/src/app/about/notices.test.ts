import { describe, expect, it } from 'vitest';
import { filterGroups, type NoticeGroup } from './notices';

const groups: NoticeGroup[] = [
  { license: 'MIT', components: ['react 18.3.1', 'react-dom 18.3.1', 'clsx 2.1.0'], text: 'MIT text' },
  { license: 'Apache-2.0', components: ['pdfjs-dist 4.0.0'], text: 'Apache text' },
  { license: 'LGPL-3', components: ['libqt6core6 6.4.2'], text: 'LGPL text' },
];

describe('filterGroups', () => {
  it.each([
    ['', ['MIT:3', 'Apache-2.0:1', 'LGPL-3:1']],
    ['  REACT ', ['MIT:2']], // trimmed, any case, only the matching components
    ['apache', ['Apache-2.0:1']], // by licence name, every component
    ['m', ['MIT:3']], // "MIT" matches by name, so all three stay
    ['6.4', ['LGPL-3:1']], // versions are part of the names
    ['nothing-like-this', []],
  ])('%j leaves %j', (filter, expected) => {
    expect(filterGroups(groups, filter).map((g) => `${g.license}:${g.components.length}`)).toEqual(expected);
  });
});
