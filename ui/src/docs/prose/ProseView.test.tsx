import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// The engine answers each text when the test says so.
const pending = new Map<string, (tree: unknown[]) => void>();
vi.mock('../../host/markdown', () => ({
  renderMarkdown: (requests: { text: string }[]) =>
    Promise.all(requests.map((r) => new Promise((resolve) => pending.set(r.text, resolve as never)))),
}));
vi.mock('../../host/bridge', () => ({ host: { listen: () => () => {}, call: () => new Promise(() => {}) } }));

const { ProseView } = await import('./ProseView');

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let container: HTMLDivElement;
beforeEach(() => {
  container = document.createElement('div');
  document.body.append(container);
  root = createRoot(container);
});
afterEach(() => {
  act(() => root.unmount());
  container.remove();
  pending.clear();
});

async function answer(text: string, tree: unknown[]) {
  await act(async () => {
    await Promise.resolve();
    pending.get(text)?.(tree);
    await Promise.resolve();
  });
}

describe('ProseView', () => {
  it('keeps showing the previous text until the new one is rendered', async () => {
    await act(async () => root.render(<ProseView content="old" />));
    await answer('old', [['p', 'old text']]);
    expect(container.textContent).toBe('old text');
    await act(async () => root.render(<ProseView content="new" />));
    expect(container.textContent).toBe('old text');
    await answer('new', [['p', 'new text']]);
    expect(container.textContent).toBe('new text');
  });

  it('with pictures off shows a named placeholder that reveals the picture until Escape', async () => {
    const tree = [['p', ['img', { src: 'a.png', alt: '' }], ['img', { src: 'b.png', alt: ' Stage plan ' }]]];
    await act(async () => root.render(<ProseView content="pics" pictures={false} />));
    await answer('pics', tree);
    const buttons = [...container.querySelectorAll('button')];
    expect(buttons.map((b) => b.textContent)).toEqual(['picture', 'Stage plan']);
    expect(buttons[0].title).toBe('Show this picture');
    expect(container.querySelector('img')).toBeNull();
    await act(async () => buttons[0].click());
    expect(container.querySelectorAll('img')).toHaveLength(1);
    await act(async () => {
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    });
    expect(container.querySelector('img')).toBeNull();
    // Switching pictures on shows them all.
    await act(async () => root.render(<ProseView content="pics" pictures />));
    expect(container.querySelectorAll('img')).toHaveLength(2);
  });

  it('a picture that fails tries its fallback, then says it is not found', async () => {
    const tree = [
      [
        'p',
        ['img', { src: 'images/x.svg', alt: 'X', 'data-display': 'dark.svg', 'data-fallback': 'light.svg' }],
      ],
    ];
    await act(async () => root.render(<ProseView content="fb" resolveImage="host" />));
    await answer('fb', tree);
    const img = () => container.querySelector('img');
    expect(img()?.getAttribute('src')).toBe('dark.svg');
    await act(async () => img()!.dispatchEvent(new Event('error')));
    expect(img()?.getAttribute('src')).toBe('light.svg');
    await act(async () => img()!.dispatchEvent(new Event('error')));
    expect(img()).toBeNull();
    expect(container.textContent).toBe('Image not found: images/x.svg');
  });

  it('links call onLinkClick instead of navigating; without it they open outside', async () => {
    const clicked = vi.fn();
    const tree = [['p', ['a', { href: 'vdl:doc/1' }, 'in'], ['a', { href: 'https://x.org' }, 'out']]];
    await act(async () => root.render(<ProseView content="links" onLinkClick={clicked} />));
    await answer('links', tree);
    const [a] = container.querySelectorAll('a');
    const event = new MouseEvent('click', { bubbles: true, cancelable: true });
    await act(async () => a.dispatchEvent(event));
    expect(event.defaultPrevented).toBe(true);
    expect(clicked).toHaveBeenCalledWith('vdl:doc/1');
    await act(async () => root.render(<ProseView content="links" />));
    const out = container.querySelectorAll('a')[1];
    expect(out.getAttribute('target')).toBe('_blank');
    expect(out.getAttribute('rel')).toBe('noreferrer noopener');
  });
});
