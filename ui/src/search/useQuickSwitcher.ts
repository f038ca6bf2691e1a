// The quick switcher's state: open or not, the query, the results of the latest query
// (an answer to an older query is dropped), the chosen result and whether an answer is
// awaited.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { SearchResult } from '../host/search';

export type Search = (query: string) => Promise<SearchResult[]>;

export function useQuickSwitcher(search: Search, delay = 60) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState('');
  const [results, setResults] = useState<SearchResult[]>([]);
  const [selected, setSelected] = useState(0);
  const [busy, setBusy] = useState(false);
  const asked = useRef(0);
  useEffect(() => {
    if (!open) return;
    const n = ++asked.current;
    setBusy(true);
    const timer = setTimeout(
      () => {
        search(query).then(
          (found) => {
            if (asked.current !== n) return;
            setResults(found);
            setSelected(0);
            setBusy(false);
          },
          () => {
            if (asked.current !== n) return;
            setResults([]);
            setBusy(false);
          },
        );
      },
      query ? delay : 0,
    );
    return () => clearTimeout(timer);
  }, [open, query, search, delay]);
  const show = useCallback(() => {
    setQuery('');
    setOpen(true);
  }, []);
  const hide = useCallback(() => {
    asked.current++;
    setOpen(false);
    setBusy(false);
  }, []);
  return { open, show, hide, query, setQuery, results, selected, setSelected, busy };
}
