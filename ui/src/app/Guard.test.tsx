import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';

const crashLog = vi.fn((_text: string) => Promise.resolve(null));
vi.mock('../host/ops', () => ({ app: { crashLog: (text: string) => crashLog(text) } }));
const { Guard } = await import('./Guard');

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function Step({ title }: { title: unknown }) {
  return <li>{(title as string).trim()}</li>;
}

let host: HTMLDivElement;
beforeEach(() => {
  host = document.createElement('div');
  document.body.append(host);
  crashLog.mockClear();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  host.remove();
  vi.restoreAllMocks();
});

it('a part that cannot be drawn shows its fallback, is logged, and leaves its neighbours drawn', async () => {
  const root = createRoot(host);
  const page = (title: unknown) => (
    <>
      <nav>sidebar</nav>
      <Guard part="the page" resetKey={title} fallback={<p>page could not be shown</p>}>
        <Step title={title} />
      </Guard>
      <Guard
        part="the Docs section"
        render={() => <p>{[1].map((x) => x + 1)}</p>}
        fallback={<p>no docs</p>}
      />
    </>
  );
  await act(async () => root.render(page(null)));
  expect(host.textContent).toBe('sidebarpage could not be shown2');
  expect(crashLog).toHaveBeenCalledTimes(1);
  const parts = crashLog.mock.calls[0][0].split('\n\n');
  expect(parts).toHaveLength(3);
  const [kind, message] = parts;
  expect(kind).toBe('error');
  expect(message).toMatch(/Cannot read properties of null/);
  expect(crashLog.mock.calls[0][0]).toContain('while drawing the page');

  // Another record draws the part again.
  await act(async () => root.render(page('  Buy tape ')));
  expect(host.textContent).toBe('sidebarBuy tape2');
  await act(async () => root.unmount());
});

it('a failure while building a section from a render function is caught by that section', async () => {
  const root = createRoot(host);
  const broken = () => {
    const files = [null] as unknown as { target: string }[];
    return (
      <ul>
        {files.map((f) => (
          <li key={f.target}>{f.target}</li>
        ))}
      </ul>
    );
  };
  await act(async () =>
    root.render(
      <div>
        <Guard part="the Files section" render={broken} fallback={<p>This list could not be shown.</p>} />
        <p>Checklists</p>
      </div>,
    ),
  );
  expect(host.textContent).toBe('This list could not be shown.Checklists');
  expect(crashLog.mock.calls[0][0]).toContain('while drawing the Files section');
  await act(async () => root.unmount());
});
