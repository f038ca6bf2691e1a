// The project navigation script of exported project and linked-items pages, placed
// before the page script: shows one item at a time (by the address's fragment, else the
// main area's data-start, else the first item), marks its sidebar row active, and keeps
// the sidebar's progress counts from the checklists' "vdl:progress" events.

(() => {
  const items = Array.from(document.querySelectorAll<HTMLElement>('.item'));
  if (items.length === 0) return;

  const fragment = (): string => {
    const raw = location.hash.replace(/^#/, '');
    try {
      return decodeURIComponent(raw);
    } catch {
      return raw;
    }
  };

  const itemFor = (id: string): HTMLElement => {
    const target = id ? document.getElementById(id) : null;
    const holder = target?.closest<HTMLElement>('.item');
    if (holder && items.includes(holder)) return holder;
    const start = document.querySelector('main[data-start], [data-start]')?.getAttribute('data-start');
    const started = start ? items.find((i) => i.id === start) : undefined;
    return started ?? items[0];
  };

  const show = (id: string): HTMLElement => {
    const shown = itemFor(id);
    for (const item of items) item.hidden = item !== shown;
    for (const row of Array.from(document.querySelectorAll<HTMLElement>('.nav-row'))) {
      row.classList.toggle('active', row.getAttribute('data-for') === shown.id);
    }
    return shown;
  };

  document.addEventListener('vdl:progress', (e) => {
    const detail = (e as CustomEvent<{ id: string; done: number; total: number }>).detail;
    if (!detail) return;
    for (const p of Array.from(document.querySelectorAll<HTMLElement>('.nav-progress'))) {
      if (p.getAttribute('data-for') === detail.id) p.textContent = `${detail.done}/${detail.total}`;
    }
  });

  show(fragment());
  window.addEventListener('hashchange', () => {
    const id = fragment();
    const shown = show(id);
    if (shown.id === id) window.scrollTo(0, 0);
  });
})();
export {};
