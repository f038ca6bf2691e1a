// Asks the engine for element trees, batching the requests of one page into one bridge
// call and remembering answers by text, so a page of many explanations costs one trip.
// A view whose text changes releases the old request: one not yet sent is dropped,
// one already with the host is cancelled there (the host answers null for it unless
// it has rendered it already).
import { cancelRenders, renderMarkdown, type MarkdownNode, type RenderRequest } from '../../host/markdown';

export interface TreeRequest {
  text: string;
  foldable?: boolean;
  prefix?: string;
  offsets?: boolean;
  /** Have the host give pictures their display addresses (in-app pictures). */
  resolve?: boolean;
  imageVersion?: number;
}

type Renderer = (requests: (RenderRequest & { ticket?: number })[]) => Promise<(MarkdownNode[] | null)[]>;
type Canceller = (tickets: number[]) => Promise<unknown>;

const CACHE_LIMIT = 400;

interface Entry {
  key: string;
  request: TreeRequest;
  resolve: (t: MarkdownNode[]) => void;
  reject: (e: unknown) => void;
  ticket?: number;
}

export class RenderQueue {
  private cache = new Map<string, MarkdownNode[]>();
  private waiting = new Map<string, Promise<MarkdownNode[]>>();
  private holders = new Map<string, number>();
  private inFlight = new Map<string, Entry>();
  private batch: Entry[] = [];
  private scheduled = false;
  private nextTicket = 1;

  constructor(
    private render: Renderer,
    private cancel: Canceller = () => Promise.resolve(),
  ) {}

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

  /** The tree for a request; pair with release() when the answer is no longer wanted. */
  get(request: TreeRequest): Promise<MarkdownNode[]> {
    const key = RenderQueue.key(request);
    const known = this.cache.get(key);
    if (known) return Promise.resolve(known);
    this.holders.set(key, (this.holders.get(key) ?? 0) + 1);
    const pending = this.waiting.get(key);
    if (pending) return pending;
    const promise = new Promise<MarkdownNode[]>((resolve, reject) => {
      this.enqueue({ key, request, resolve, reject });
    });
    this.waiting.set(key, promise);
    return promise;
  }

  /** The view that asked no longer needs the answer (its text changed, or it is gone). */
  release(request: TreeRequest) {
    const key = RenderQueue.key(request);
    const left = (this.holders.get(key) ?? 0) - 1;
    if (left > 0) {
      this.holders.set(key, left);
      return;
    }
    this.holders.delete(key);
    if (!this.waiting.has(key)) return;
    const queued = this.batch.findIndex((b) => b.key === key);
    if (queued >= 0) {
      this.batch.splice(queued, 1);
      this.waiting.delete(key);
      return;
    }
    const sent = this.inFlight.get(key);
    if (sent?.ticket !== undefined) {
      this.cancel([sent.ticket]).catch(() => {
        /* the answer then simply comes and is remembered */
      });
    }
  }

  private enqueue(entry: Entry) {
    this.batch.push(entry);
    if (!this.scheduled) {
      this.scheduled = true;
      // Everything asked for while the page renders goes out together.
      queueMicrotask(() => this.flush());
    }
  }

  private async flush() {
    const batch = this.batch;
    this.batch = [];
    this.scheduled = false;
    if (batch.length === 0) return;
    for (const b of batch) {
      b.ticket = this.nextTicket++;
      this.inFlight.set(b.key, b);
    }
    try {
      const trees = await this.render(
        batch.map((b) => ({ ...(b.request as RenderRequest), ticket: b.ticket })),
      );
      batch.forEach((b, i) => {
        this.inFlight.delete(b.key);
        const tree = trees[i];
        if (tree === null) {
          // Cancelled by the host. Asked again meanwhile: ask once more.
          if (this.holders.has(b.key)) this.enqueue(b);
          else this.waiting.delete(b.key);
          return;
        }
        this.remember(b.key, tree ?? []);
        this.waiting.delete(b.key);
        this.holders.delete(b.key);
        b.resolve(tree ?? []);
      });
    } catch (e) {
      for (const b of batch) {
        this.inFlight.delete(b.key);
        this.waiting.delete(b.key);
        this.holders.delete(b.key);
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

// Cancelling is looked up when used, so the queue works with a host that lacks it.
export const renderQueue = new RenderQueue(renderMarkdown as Renderer, (tickets) =>
  Promise.resolve().then(() => cancelRenders(tickets)),
);
