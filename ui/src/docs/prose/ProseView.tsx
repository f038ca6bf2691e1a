// The prose view: one Markdown text rendered by the engine and drawn as page elements,
// with pictures, links and Alt-click to source given their behaviour here.
import {
  memo,
  useEffect,
  useMemo,
  useRef,
  useState,
  type MouseEvent as ReactMouseEvent,
  type ReactNode,
} from 'react';
import '../../../../assets/css/prose.css';
import type { MarkdownNode } from '../../host/markdown';
import { sourceOffsetAtPoint } from './altclick';
import { useImageVersion } from './imageVersion';
import { Picture, type ResolvedImage } from './Picture';
import { renderQueue, type TreeRequest } from './queue';
import { sliceRanges } from './slices';
import { treeToReact, type Attrs, type TreeHooks } from './tree';

/**
 * How a picture's written target becomes an address: a function, or "host" for the
 * application's display addresses, which the engine works out while it renders.
 */
export type ImageResolver = 'host' | ((target: string) => ResolvedImage);

export interface ProseViewProps {
  content: string;
  resolveImage?: ImageResolver;
  onLinkClick?: (href: string) => void;
  onImageResize?: (target: string, width: number | null) => void;
  onDiagramEdit?: (target: string) => void;
  onImageRemove?: (target: string) => void;
  /** Whether pictures are shown (default: shown). */
  pictures?: boolean;
  onSourceClick?: (offset: number) => void;
  foldable?: boolean;
  /**
   * Draw a long text a slice of blocks at a time, the top first, each later slice in a
   * task of its own; the view carries data-pending while slices are still to come.
   */
  progressive?: boolean;
  headingIdPrefix?: string;
  className?: string;
}

function imageOf(attrs: Attrs, resolver: ImageResolver | undefined) {
  const src = typeof attrs.src === 'string' ? attrs.src : undefined;
  const target = typeof attrs['data-target'] === 'string' ? (attrs['data-target'] as string) : (src ?? '');
  let resolved: ResolvedImage | undefined = src;
  if (src !== undefined && resolver === 'host' && typeof attrs['data-display'] === 'string') {
    const fallback = attrs['data-fallback'];
    resolved =
      typeof fallback === 'string'
        ? { primary: attrs['data-display'] as string, fallback }
        : (attrs['data-display'] as string);
  } else if (src !== undefined && typeof resolver === 'function') {
    resolved = resolver(target);
  }
  const width = typeof attrs.width === 'number' ? attrs.width : Number(attrs.width) || undefined;
  return {
    target,
    resolved,
    width,
    text: typeof attrs.alt === 'string' ? attrs.alt : '',
    drawing: attrs['data-drawing'] !== undefined,
  };
}

export function ProseView(props: ProseViewProps) {
  const { content, resolveImage, onLinkClick, onSourceClick, foldable, headingIdPrefix, className } = props;
  const pictures = props.pictures ?? true;
  const imageVersion = useImageVersion();
  const request: TreeRequest = useMemo(
    () => ({
      text: content,
      foldable: !!foldable,
      prefix: headingIdPrefix ?? '',
      offsets: !!onSourceClick,
      resolve: resolveImage === 'host',
      imageVersion,
    }),
    [content, foldable, headingIdPrefix, onSourceClick !== undefined, resolveImage === 'host', imageVersion],
  );
  const [latest, setLatest] = useState<{ key: string; tree: MarkdownNode[] } | null>(null);
  const [failed, setFailed] = useState(false);
  // The key of a long text is costly to make: asked once per request, not per render.
  const known = useMemo(() => renderQueue.peek(request), [request, latest]);
  // Until the new tree arrives the previous one stays: no flash of empty content.
  const tree = known ?? latest?.tree ?? null;
  const view = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let live = true;
    renderQueue.get(request).then(
      (t) => {
        if (live) {
          setLatest({ key: JSON.stringify(request), tree: t });
          setFailed(false);
        }
      },
      (e) => {
        console.error('Could not render Markdown', e);
        if (live) setFailed(true);
      },
    );
    return () => {
      live = false;
      renderQueue.release(request);
    };
  }, [request]);

  const handlers = useRef(props);
  handlers.current = props;

  const hooks: TreeHooks = useMemo(
    () => ({
      offsets: !!onSourceClick,
      image: (attrs, key) => {
        const p = imageOf(attrs, resolveImage);
        const h = handlers.current;
        return (
          <Picture
            key={key}
            target={p.target}
            text={p.text}
            width={p.width}
            resolved={p.resolved}
            shown={pictures}
            isDrawing={p.drawing}
            onResize={h.onImageResize && ((t, w) => handlers.current.onImageResize?.(t, w))}
            onDiagramEdit={h.onDiagramEdit && ((t) => handlers.current.onDiagramEdit?.(t))}
            onRemove={h.onImageRemove && ((t) => handlers.current.onImageRemove?.(t))}
          />
        );
      },
      link: (attrs, children, text, key) => {
        const href = typeof attrs.href === 'string' ? attrs.href : '';
        const extra: Record<string, unknown> = {};
        for (const name of ['id', 'title', 'data-footnote-ref', 'data-footnote-backref']) {
          if (attrs[name] !== undefined) extra[name] = attrs[name] === true ? '' : attrs[name];
        }
        if (onSourceClick && Array.isArray(attrs['@'])) {
          extra['data-src-start'] = (attrs['@'] as number[])[0];
          extra['data-src-end'] = (attrs['@'] as number[])[1];
        }
        if (href.startsWith('#')) {
          // A place in the same text (footnotes): scroll there, inside this view.
          return (
            <a
              key={key}
              href={href}
              {...extra}
              onClick={(e) => {
                e.preventDefault();
                const id = decodeURIComponent(href.slice(1));
                const found = view.current?.querySelector(`[id="${CSS.escape(id)}"]`);
                found?.scrollIntoView({ block: 'start' });
              }}
            >
              {children}
            </a>
          );
        }
        if (onLinkClick && href) {
          return (
            <a
              key={key}
              href={href}
              {...extra}
              onClick={(e) => {
                e.preventDefault();
                handlers.current.onLinkClick?.(href);
              }}
            >
              {children}
            </a>
          );
        }
        if (href.startsWith('data:')) {
          const plain = children.every((c) => typeof c === 'string');
          return (
            <a key={key} href={href} download={plain ? text : ''} {...extra}>
              {children}
            </a>
          );
        }
        if (!href)
          return (
            <a key={key} {...extra}>
              {children}
            </a>
          );
        return (
          <a key={key} href={href} target="_blank" rel="noreferrer noopener" {...extra}>
            {children}
          </a>
        );
      },
    }),
    // Handlers are read through the ref; only what changes the drawing counts here.
    [
      pictures,
      resolveImage,
      !!onSourceClick,
      !!onLinkClick,
      !!props.onImageResize,
      !!props.onImageRemove,
      !!props.onDiagramEdit,
    ],
  );
  const progressive = !!props.progressive;
  const elements: ReactNode[] = useMemo(
    () => (tree && !progressive ? treeToReact(tree, hooks) : []),
    [tree, hooks, progressive],
  );

  // Slices of a long text: how many are drawn, counted afresh for each new tree.
  const ranges = useMemo(() => (tree && progressive ? sliceRanges(tree) : []), [tree, progressive]);
  const [drawn, setDrawn] = useState<{ tree: MarkdownNode[] | null; count: number }>({
    tree: null,
    count: 1,
  });
  const count = drawn.tree === tree ? drawn.count : 1;
  // Pending from the request until the last slice is drawn.
  const pending = progressive && (tree ? count < ranges.length : !failed);
  useEffect(() => {
    if (!pending || !tree) return;
    const t = window.setTimeout(() => setDrawn({ tree, count: count + 1 }), 0);
    return () => window.clearTimeout(t);
  }, [pending, tree, count]);

  const altClick = (e: ReactMouseEvent<HTMLDivElement>) => {
    if (!e.altKey || !onSourceClick || !view.current) return;
    e.preventDefault();
    e.stopPropagation();
    onSourceClick(sourceOffsetAtPoint(view.current, content, e.clientX, e.clientY));
  };

  return (
    <div
      ref={view}
      className={className ? `prose ${className}` : 'prose'}
      onClickCapture={onSourceClick ? altClick : undefined}
      data-pending={pending ? 'true' : undefined}
    >
      {failed && !tree ? (
        <p>{content}</p>
      ) : progressive && tree ? (
        ranges
          .slice(0, count)
          .map(([start, end]) => <Slice key={start} tree={tree} start={start} end={end} hooks={hooks} />)
      ) : (
        elements
      )}
    </div>
  );
}

/** One slice of the top-level blocks; drawn once, skipped when its parent draws again. */
const Slice = memo(function Slice({
  tree,
  start,
  end,
  hooks,
}: {
  tree: MarkdownNode[];
  start: number;
  end: number;
  hooks: TreeHooks;
}) {
  return <>{treeToReact(tree.slice(start, end), hooks, `s${start}`)}</>;
});
