// Asks the engine for element trees, batching the requests of one page into one bridge
// call and remembering answers by text, so a page of many explanations costs one trip.
import { renderMarkdown, type MarkdownNode, type RenderRequest } from '../../host/markdown';

export interface TreeRequest {
  text: string;
  foldable?: boolean;
  prefix?: string;
  offsets?: boolean;
  /** Have the host give pictures their display addresses (in-app pictures). */
  resolve?: boolean;
  imageVersion?: number;
}

type Renderer = (requests: RenderRequest[]) => Promise<MarkdownNode[][]>;

const CACHE_LIMIT = 400;

export class RenderQueue {
  private cache = new Map<string, MarkdownNode[]>();
  private waiting = new Map<string, Promise<MarkdownNode[]>>();
  private batch: {
    key: string;
    request: TreeRequest;
    resolve: (t: MarkdownNode[]) => void;
    reject: (e: unknown) => void;
  }[] = [];
  private scheduled = false;

  constructor(private render: Renderer) {}

  static key(r: TreeRequest): string {
    return JSON.stringify([
      r.text,
      !!r.foldable,
      r.prefix ?? '',
      r.offsets !== false,
      !!r.resolve,
      r.resolve ? (r.imageVersion ?? 0) : 0,
    ]);
  }

  /** The tree already known for this request, if any. */
  peek(request: TreeRequest): MarkdownNode[] | undefined {
    return this.cache.get(RenderQueue.key(request));
  }

  get(request: TreeRequest): Promise<MarkdownNode[]> {
    const key = RenderQueue.key(request);
    const known = this.cache.get(key);
    if (known) return Promise.resolve(known);
    const pending = this.waiting.get(key);
    if (pending) return pending;
    const promise = new Promise<MarkdownNode[]>((resolve, reject) => {
      this.batch.push({ key, request, resolve, reject });
    });
    this.waiting.set(key, promise);
    if (!this.scheduled) {
      this.scheduled = true;
      // Everything asked for while the page renders goes out together.
      queueMicrotask(() => this.flush());
    }
    return promise;
  }

  private async flush() {
    const batch = this.batch;
    this.batch = [];
    this.scheduled = false;
    try {
      const trees = await this.render(batch.map((b) => b.request as RenderRequest));
      batch.forEach((b, i) => {
        this.remember(b.key, trees[i] ?? []);
        this.waiting.delete(b.key);
        b.resolve(trees[i] ?? []);
      });
    } catch (e) {
      for (const b of batch) {
        this.waiting.delete(b.key);
        b.reject(e);
      }
    }
  }

  private remember(key: string, tree: MarkdownNode[]) {
    if (this.cache.size >= CACHE_LIMIT) {
      const oldest = this.cache.keys().next().value;
      if (oldest !== undefined) this.cache.delete(oldest);
    }
    this.cache.set(key, tree);
  }
}

export const renderQueue = new RenderQueue(renderMarkdown as Renderer);
