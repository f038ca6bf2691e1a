// The notices file the build writes (/third-party-notices.json) and the About panel's
// filter over it.
export interface NoticeGroup {
  license: string;
  components: string[];
  text: string;
}
export interface Notices {
  counts: { interface: number; host: number };
  groups: NoticeGroup[];
  undeclared: { name: string; version: string; license?: string | null }[];
}

export async function loadNotices(): Promise<Notices> {
  const r = await fetch('./third-party-notices.json', { cache: 'no-store' });
  if (!r.ok) throw new Error(`The notices file answered ${r.status}`);
  const n = (await r.json()) as Notices;
  if (!n || !Array.isArray(n.groups) || !n.counts) throw new Error('The notices file is not readable');
  return { ...n, undeclared: Array.isArray(n.undeclared) ? n.undeclared : [] };
}

/**
 * Groups left by the filter (trimmed, ignoring case): a group stays when its licence
 * name contains the filter (all its components) or one of its components does (those).
 */
export function filterGroups(groups: NoticeGroup[], filter: string): NoticeGroup[] {
  const f = filter.trim().toLowerCase();
  if (!f) return groups;
  const out: NoticeGroup[] = [];
  for (const g of groups) {
    if (g.license.toLowerCase().includes(f)) {
      out.push(g);
      continue;
    }
    const components = g.components.filter((c) => c.toLowerCase().includes(f));
    if (components.length) out.push({ ...g, components });
  }
  return out;
}
