// Search over the whole library, answered by the host's index (the engine folds case and
// accents, matches word starts and phrases, and ranks).
import { host } from './bridge';

export interface SearchResult {
  projectId: string;
  projectName: string;
  kind: 'project' | 'checklist' | 'doc' | 'diagram' | 'file';
  itemId: string;
  itemName: string;
  stepId?: string;
  sectionId?: string;
  field: string;
  /** For a hit in a doc's body: the heading above it. */
  heading?: string;
  snippet: string;
  /** UTF-16 [start, end) of the matched words in the snippet. */
  ranges: [number, number][];
  updatedAt?: string;
}

export const searchHost = {
  query: (query: string, limit = 50) => host.call<SearchResult[]>('search.query', { query, limit }),
};
