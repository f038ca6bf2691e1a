// A page head's export: the notice on show always speaks of the newest export, so a
// second export to the same place is not taken as done while it is still running.
import { act } from 'react';
import { expect, it, vi } from 'vitest';
import { Notice } from './Notice';
import { PageHeadActions, usePageExport } from './PageHeadActions';
import { mountedPerTest } from '../testing/mounted';

vi.mock('../host/bridge', () => ({ hostOs: { platform: 'linux' } }));
const mounted = mountedPerTest();

function Head({ run }: { run: () => Promise<string | null> }) {
  const { notice, exportNow } = usePageExport(run);
  return (
    <>
      <PageHeadActions exportLabel="Export" exportTitle="Export it" onExport={exportNow} />
      <Notice text={notice} />
    </>
  );
}
const shown = () => mounted.host.querySelector('[role="status"]')?.textContent ?? null;
const exportButton = () => mounted.host.querySelector<HTMLButtonElement>('button[title="Export it"]')!;

it('a new export takes the last notice down until it has written; a cancelled one says nothing', async () => {
  const answers: ((path: string | null) => void)[] = [];
  const run = () => new Promise<string | null>((resolve) => answers.push(resolve));
  act(() => mounted.root.render(<Head run={run} />));
  act(() => exportButton().click());
  await act(async () => answers[0]('/out/page.html'));
  expect(shown()).toBe('Exported to /out/page.html');
  act(() => exportButton().click());
  expect(shown()).toBeNull();
  await act(async () => answers[1]('/out/page.html'));
  expect(shown()).toBe('Exported to /out/page.html');
  act(() => exportButton().click());
  await act(async () => answers[2](null));
  expect(shown()).toBeNull();
});

it.each([
  ['main window', { popOut: () => {} }, ['Open in new window', 'Export']],
  ['pop-out', { popIn: { onClick: () => {} } }, ['Back to the main window', 'Export']],
])('the %s shows its window button beside Export', (_, props, buttons) => {
  act(() =>
    mounted.root.render(
      <PageHeadActions exportLabel="Export" exportTitle="Export it" onExport={() => {}} {...props} />,
    ),
  );
  expect(
    [...mounted.host.querySelectorAll('button')].map((b) => b.getAttribute('aria-label') ?? b.textContent),
  ).toEqual(buttons);
});

it('a pop-out waiting to go back says so and cannot be pressed again', () => {
  act(() =>
    mounted.root.render(
      <PageHeadActions
        popIn={{ onClick: () => {}, waiting: 'Saving first…' }}
        exportLabel="Export"
        exportTitle="Export it"
        onExport={() => {}}
      />,
    ),
  );
  const back = mounted.host.querySelector<HTMLButtonElement>('button[aria-label="Back to the main window"]')!;
  expect(back.disabled).toBe(true);
  expect(back.title).toBe('Saving first…');
});
