import { renderToString } from 'react-dom/server';
import { expect, it } from 'vitest';
import { LibraryProvider, useLibrary, type LibraryContextValue } from './context';

function Name() {
  return <span>{useLibrary().projectName}</span>;
}

it('reading the library context outside a provider fails clearly', () => {
  expect(() => renderToString(<Name />)).toThrow('useLibrary must be used inside a LibraryProvider');
  const value = { projectName: 'Gala' } as LibraryContextValue;
  expect(
    renderToString(
      <LibraryProvider value={value}>
        <Name />
      </LibraryProvider>,
    ),
  ).toContain('Gala');
});
