// The quick switcher (Ctrl+K, ⌘K on Apple systems, or View › Find Anything…): a query
// box over the window whose results, grouped by project, show snippets with the matched
// words marked. Arrow keys choose, Enter opens, Escape closes; the box is a combobox
// over a listbox, and the number of results is announced.
import { useEffect, useRef } from 'react';
import '../../../assets/css/search.css';
import { events } from '../host/ops';
import { searchHost, type SearchResult } from '../host/search';
import { apple } from '../kit/platform';
import { isSwitcherShortcut, switcherKey } from './keys';
import { announcement, groupByProject, resultTitle, snippetParts } from './present';
import { useQuickSwitcher, type Search } from './useQuickSwitcher';

const kindText: Record<SearchResult['kind'], string> = {
  project: 'Project',
  checklist: 'Checklist',
  doc: 'Doc',
  diagram: 'Diagram',
  file: 'File',
};

const defaultSearch: Search = (q) => searchHost.query(q, 40);

export function QuickSwitcher({
  onOpen,
  search = defaultSearch,
}: {
  onOpen: (result: SearchResult) => void;
  search?: Search;
}) {
  const s = useQuickSwitcher(search);
  const input = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const returnFocus = useRef<HTMLElement | null>(null);
  const { show } = s;

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!isSwitcherShortcut(e, apple)) return;
      e.preventDefault();
      returnFocus.current = document.activeElement as HTMLElement | null;
      show();
    };
    window.addEventListener('keydown', onKey);
    const stop = events.listen('quick-switcher', () => {
      returnFocus.current = document.activeElement as HTMLElement | null;
      show();
    });
    return () => {
      window.removeEventListener('keydown', onKey);
      stop();
    };
  }, [show]);

  useEffect(() => {
    if (s.open) input.current?.focus();
  }, [s.open]);

  const { groups, flat } = groupByProject(s.results);
  const chosen = flat[s.selected];
  useEffect(() => {
    list.current?.querySelector('[aria-selected="true"]')?.scrollIntoView({ block: 'nearest' });
  }, [s.selected, s.results]);

  if (!s.open) return null;
  const close = () => {
    s.hide();
    returnFocus.current?.focus?.();
  };
  const open = (r: SearchResult) => {
    s.hide();
    onOpen(r);
  };
  const onKeyDown = (e: React.KeyboardEvent) => {
    const does = switcherKey(e.nativeEvent, flat.length, s.selected);
    if (does.kind === 'none') return;
    e.preventDefault();
    e.stopPropagation();
    if (does.kind === 'move') s.setSelected(does.to);
    else if (does.kind === 'open' && chosen) open(chosen);
    else if (does.kind === 'close') close();
  };
  const optionId = (i: number) => `vdl-switcher-option-${i}`;
  return (
    <div
      className="vdl-switcher-backdrop"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) close();
      }}
    >
      <div className="vdl-switcher" role="dialog" aria-modal="true" aria-label="Find anything">
        <input
          ref={input}
          className="vdl-switcher-input"
          data-vdl="switcher-input"
          role="combobox"
          aria-expanded={flat.length > 0}
          aria-controls="vdl-switcher-list"
          aria-autocomplete="list"
          aria-activedescendant={chosen ? optionId(s.selected) : undefined}
          placeholder="Find a step, checklist, doc, drawing or file"
          value={s.query}
          spellCheck={false}
          onChange={(e) => s.setQuery(e.target.value)}
          onKeyDown={onKeyDown}
        />
        <ul
          id="vdl-switcher-list"
          ref={list}
          className="vdl-switcher-list"
          role="listbox"
          aria-label="Results"
        >
          {groups.map((g) => (
            <li key={g.projectId} role="presentation">
              <div className="vdl-switcher-group" id={`vdl-switcher-group-${g.projectId}`} aria-hidden="true">
                {g.projectName || 'Untitled project'}
              </div>
              <ul role="group" aria-label={g.projectName || 'Untitled project'} className="vdl-switcher-list">
                {g.results.map(({ result: r, index }) => (
                  <li
                    key={index}
                    id={optionId(index)}
                    role="option"
                    aria-selected={index === s.selected}
                    className="vdl-switcher-option"
                    data-vdl="switcher-option"
                    onMouseMove={() => index !== s.selected && s.setSelected(index)}
                    onClick={() => open(r)}
                  >
                    <span className="vdl-switcher-title">
                      {resultTitle(r)}
                      <span className="vdl-switcher-kind">{r.stepId ? 'Step' : kindText[r.kind]}</span>
                    </span>
                    <span className="vdl-switcher-snippet">
                      {snippetParts(r.snippet, r.ranges).map((p, i) =>
                        p.hit ? <mark key={i}>{p.text}</mark> : <span key={i}>{p.text}</span>,
                      )}
                    </span>
                  </li>
                ))}
              </ul>
            </li>
          ))}
        </ul>
        {!s.busy && flat.length === 0 && (
          <p className="vdl-switcher-empty">{s.query.trim() ? 'Nothing matches.' : 'Nothing recent yet.'}</p>
        )}
        <div className="vdl-sr-only" aria-live="polite" role="status">
          {announcement(s.query, flat.length, s.busy)}
        </div>
      </div>
    </div>
  );
}
