import { describe, expect, it } from 'vitest';
import { focusPage } from './SkipLink';

describe('the skip link', () => {
  it.each([
    ['the title button', '<main><h1 data-vdl="title"><button>Fete</button></h1></main>', 'BUTTON'],
    ['the title field while renaming', '<main><h1 data-vdl="title"><input /></h1></main>', 'INPUT'],
    ['the page itself without a title', '<main><p>Recently deleted</p></main>', 'MAIN'],
  ])('focuses %s', (_what, html, tag) => {
    document.body.innerHTML = `<nav><button>Sidebar</button></nav>${html}`;
    expect(focusPage()).toBe(true);
    expect(document.activeElement?.tagName).toBe(tag);
  });
});
