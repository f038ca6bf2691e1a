import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it, vi } from 'vitest';
import type { MarkdownNode } from '../../host/markdown';
import { sourceOffsetAt, sourceSteps } from './altclick';
import { dragWidth } from './Picture';
import { RenderQueue } from './queue';
import { treeToReact } from './tree';

const html = (nodes: MarkdownNode[], offsets = false) =>
  renderToStaticMarkup(<div>{treeToReact(nodes, { offsets })}</div>);

describe('element tree to page elements', () => {
  it('writes offsets only when asked, and maps HTML attribute names', () => {
    const tree: MarkdownNode[] = [
      ['p', { '@': [0, 11] }, 'Hello ', ['strong', { '@': [6, 15] }, 'world']],
      ['table', ['tbody', ['tr', ['td', { align: 'right' }, 'x']]]],
      ['pre', ['code', { class: 'language-js' }, 'a<b']],
    ];
    expect(html(tree, true)).toBe(
      '<div><p data-src-start="0" data-src-end="11">Hello <strong data-src-start="6" data-src-end="15">world</strong></p>' +
        '<table><tbody><tr><td style="text-align:right">x</td></tr></tbody></table>' +
        '<pre><code class="language-js">a&lt;b</code></pre></div>',
    );
    expect(html(tree)).not.toContain('data-src');
  });

  it('keeps text as text and drops handlers and unknown tags', () => {
    const tree: MarkdownNode[] = [
      ['p', '<script>alert(1)</script>'],
      ['p', { onclick: 'x()', id: 'a' }, 'y'],
      ['marquee', 'z'],
      [
        'ul',
        [
          'li',
          { class: 'task-list-item' },
          ['input', { type: 'checkbox', disabled: true, checked: true }],
          ' done',
        ],
      ],
      ['details', { open: true, 'data-fold': 1 }, ['summary', ['h1', { id: 'section-1' }, 'A']]],
    ];
    const out = html(tree);
    expect(out).toContain('<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>');
    expect(out).toContain('<p id="a">y</p>');
    expect(out).not.toContain('onclick');
    expect(out).toContain('<span>z</span>');
    expect(out).toMatch(/<input type="checkbox" disabled=""[^>]* checked=""\/>/);
    expect(out).toContain(
      '<details open="" data-fold="1"><summary><h1 id="section-1">A</h1></summary></details>',
    );
  });

  it('hands pictures and links to their hooks with the link text', () => {
    const link = vi.fn((_a, _kids, text: string, key: string) => <b key={key}>{text}</b>);
    const out = renderToStaticMarkup(
      <div>
        {treeToReact(
          [['p', ['a', { href: 'vdl:doc/1' }, 'the ', ['em', 'doc']], ['img', { src: 'x.png', alt: 'X' }]]],
          {
            link,
            image: (attrs, key) => <i key={key}>{String(attrs.alt)}</i>,
          },
        )}
      </div>,
    );
    expect(out).toBe('<div><p><b>the doc</b><i>X</i></p></div>');
    expect(link.mock.calls[0][0]).toEqual({ href: 'vdl:doc/1' });
  });
});

describe('Alt-click walk', () => {
  it.each([
    // rendered prefix, source slice, source steps
    ['Hello w', 'Hello **world**', 9],
    ['w', '**world**', 3],
    ['', 'abc', 0],
    ['one\ntwo', 'one two', 7], // a line feed in the rendering that the source writes differently
    ['a b', '*a* `b`', 6],
    ['everything', 'every', 5], // stops when the source is used up
  ])('%j over %j', (rendered, source, steps) => {
    expect(sourceSteps(rendered, source)).toBe(steps);
  });

  it('maps a caret to a source offset, or the end when nothing has offsets', () => {
    const markdown = 'Hello **world**\n\nplain';
    const view = document.createElement('div');
    view.innerHTML =
      '<p data-src-start="0" data-src-end="15">Hello <strong data-src-start="6" data-src-end="15">world</strong></p><p>plain</p>';
    document.body.append(view);
    const worldText = view.querySelector('strong')!.firstChild!;
    expect(sourceOffsetAt(view, markdown, { node: worldText, offset: 1 })).toBe(9);
    const hello = view.querySelector('p')!.firstChild!;
    expect(sourceOffsetAt(view, markdown, { node: hello, offset: 4 })).toBe(4);
    const plain = view.querySelectorAll('p')[1].firstChild!;
    expect(sourceOffsetAt(view, markdown, { node: plain, offset: 2 })).toBe(markdown.length);
    expect(sourceOffsetAt(view, markdown, null)).toBe(markdown.length);
    expect(sourceOffsetAt(view, markdown, { node: document.body, offset: 0 })).toBe(markdown.length);
    view.remove();
  });
});

it.each([
  [300, 25.4, 325],
  [300, -500, 40],
  [120, -79.6, 40],
  [120, -79.4, 41],
])('resize from %i by %f gives %i', (w0, dx, w) => {
  expect(dragWidth(w0, dx)).toBe(w);
});

describe('render queue', () => {
  it('sends the requests of one moment together, once per text, and remembers answers', async () => {
    const render = vi.fn(async (reqs: { text: string }[]) =>
      reqs.map((r) => [['p', r.text]] as MarkdownNode[]),
    );
    const q = new RenderQueue(render as never);
    const [a, b, a2] = await Promise.all([q.get({ text: 'a' }), q.get({ text: 'b' }), q.get({ text: 'a' })]);
    expect(render).toHaveBeenCalledTimes(1);
    expect(render.mock.calls[0][0].map((r) => r.text)).toEqual(['a', 'b']);
    expect(a).toEqual([['p', 'a']]);
    expect(a2).toBe(a);
    expect(b).toEqual([['p', 'b']]);
    expect(q.peek({ text: 'a' })).toBe(a);
    await q.get({ text: 'a' });
    expect(render).toHaveBeenCalledTimes(1);
    // Offsets and picture resolution are part of what was asked.
    expect(q.peek({ text: 'a', offsets: false })).toBeUndefined();
  });

  it('fails every request of a failed batch and asks again next time', async () => {
    let fail = true;
    const q = new RenderQueue(async (reqs) => {
      if (fail) throw new Error('no host');
      return reqs.map(() => []);
    });
    await expect(q.get({ text: 'x' })).rejects.toThrow('no host');
    fail = false;
    await expect(q.get({ text: 'x' })).resolves.toEqual([]);
  });

  it('drops a released request before sending it, and cancels one the host already has', async () => {
    let answer: (trees: (MarkdownNode[] | null)[]) => void = () => {};
    const render = vi.fn(
      (_reqs: { text: string; ticket?: number }[]) =>
        new Promise<(MarkdownNode[] | null)[]>((r) => {
          answer = r;
        }),
    );
    const cancel = vi.fn(async (_tickets: number[]) => null);
    const q = new RenderQueue(render as never, cancel);

    // Typed over before the batch left: only the latest text is sent.
    void q.get({ text: 'dra' });
    q.release({ text: 'dra' });
    const latest = q.get({ text: 'draft' });
    await Promise.resolve();
    expect(render.mock.calls[0][0].map((r) => r.text)).toEqual(['draft']);

    // Released while the host renders it: the host is told; a null answer is not remembered.
    const ticket = render.mock.calls[0][0][0].ticket;
    q.release({ text: 'draft' });
    expect(cancel).toHaveBeenCalledWith([ticket]);
    answer([null]);
    await new Promise((r) => setTimeout(r));
    expect(q.peek({ text: 'draft' })).toBeUndefined();

    // A text still wanted by another view is asked for again after a cancelled answer.
    const a = q.get({ text: 'shared' });
    const b = q.get({ text: 'shared' });
    await Promise.resolve();
    q.release({ text: 'shared' });
    expect(cancel).toHaveBeenCalledTimes(1);
    answer([[['p', 'shared']]]);
    expect(await b).toEqual([['p', 'shared']]);
    expect(await a).toBe(await b);
    void latest;
  });
});
