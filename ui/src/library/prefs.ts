// Preference cells: small per-user values kept under "vandrel:…" keys in the web
// view's local storage, shared live between the application's windows through the
// storage event. Also the reading rules of each stored preference.
import { useSyncExternalStore } from 'react';

export interface CellOptions<T> {
  key?: string;
  /** From the stored text (null when the key is absent) to a value; may throw. */
  parse?: (text: string | null) => T;
  serialise?: (value: T) => string;
  /** Off for values each window keeps for itself (the zoom). */
  follow?: boolean;
  /** Reported instead of the live value while a page is rendered for export. */
  staticValue?: T;
}

type Listener<T> = (value: T) => void;

function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

let renderingStatically = false;
/** While true, cells with a static value report it (export rendering). */
export function setStaticRendering(on: boolean) {
  renderingStatically = on;
}

export class PrefCell<T> {
  private value: T;
  private listeners = new Set<Listener<T>>();

  constructor(
    readonly initial: T,
    private readonly options: CellOptions<T> = {},
  ) {
    this.value = this.read();
    if (options.key && options.follow !== false && typeof window !== 'undefined') {
      window.addEventListener('storage', (e) => {
        if (e.storageArea && e.storageArea !== storage()) return;
        if (e.key !== null && e.key !== options.key) return;
        this.value = this.parseText(e.key === null ? null : e.newValue);
        this.notify();
      });
    }
  }

  private parseText(text: string | null): T {
    const { parse } = this.options;
    if (!parse) return this.initial;
    try {
      return parse(text);
    } catch {
      return this.initial;
    }
  }

  private read(): T {
    const { key } = this.options;
    if (!key) return this.initial;
    let text: string | null = null;
    try {
      text = storage()?.getItem(key) ?? null;
    } catch {
      return this.initial;
    }
    return this.parseText(text);
  }

  get = (): T => {
    if (renderingStatically && 'staticValue' in this.options) return this.options.staticValue as T;
    return this.value;
  };

  subscribe = (listener: Listener<T>): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  set(value: T) {
    this.value = value;
    const { key, serialise } = this.options;
    if (key) {
      try {
        storage()?.setItem(key, serialise ? serialise(value) : String(value));
      } catch {
        // Not writable: the value holds for this run only.
      }
    }
    this.notify();
  }

  private notify() {
    for (const l of [...this.listeners]) l(this.value);
  }
}

/** Binds a cell to a view: re-renders on every change. */
export function usePref<T>(cell: PrefCell<T>): T {
  return useSyncExternalStore(cell.subscribe, cell.get, cell.get);
}

// ---- Settings -------------------------------------------------------------------------

export type DiagramTheme = 'system' | 'light' | 'dark';

export interface Settings {
  pictures: boolean;
  stepsOpen: boolean;
  editorSource: boolean;
  readingWidth: number;
  diagramTheme: DiagramTheme;
  hints: boolean;
  checkUpdates: boolean;
}

export const defaultSettings: Settings = Object.freeze({
  pictures: true,
  stepsOpen: false,
  editorSource: false,
  readingWidth: 900,
  // The canvas follows the app's own dark look unless asked otherwise.
  diagramTheme: 'dark',
  hints: true,
  checkUpdates: true,
});

export const readingWidths = [740, 900, 1100, 1400] as const;

/** The allowed width nearest to `n`; the smaller one on a tie; 900 when not finite. */
export function snapReadingWidth(n: number): number {
  if (!Number.isFinite(n)) return 900;
  let best: number = readingWidths[0];
  for (const w of readingWidths) if (Math.abs(w - n) < Math.abs(best - n)) best = w;
  return best;
}

export function readSettings(text: string | null): Settings {
  let raw: unknown;
  try {
    raw = text === null ? null : JSON.parse(text);
  } catch {
    return { ...defaultSettings };
  }
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return { ...defaultSettings };
  const r = raw as Record<string, unknown>;
  const flag = (k: keyof Settings) =>
    typeof r[k] === 'boolean' ? (r[k] as boolean) : (defaultSettings[k] as boolean);
  const theme = r.diagramTheme;
  return {
    pictures: flag('pictures'),
    stepsOpen: flag('stepsOpen'),
    editorSource: flag('editorSource'),
    readingWidth: typeof r.readingWidth === 'number' ? snapReadingWidth(r.readingWidth) : 900,
    diagramTheme: theme === 'system' || theme === 'light' || theme === 'dark' ? theme : 'dark',
    hints: flag('hints'),
    checkUpdates: flag('checkUpdates'),
  };
}

export const settingsCell = new PrefCell<Settings>(defaultSettings, {
  key: 'vandrel:settings',
  parse: readSettings,
  serialise: (s) => JSON.stringify(s),
  staticValue: defaultSettings,
});

/** Writes the whole record, and only when the field really changes. */
export function setSetting<K extends keyof Settings>(field: K, value: Settings[K]) {
  const current = settingsCell.get();
  if (current[field] === value) return;
  settingsCell.set({ ...current, [field]: value });
}

export function resetSettings() {
  const current = settingsCell.get();
  const same = (Object.keys(defaultSettings) as (keyof Settings)[]).every(
    (k) => current[k] === defaultSettings[k],
  );
  if (!same) settingsCell.set({ ...defaultSettings });
}

// ---- Zoom -----------------------------------------------------------------------------

export const zoomLevels = [0.7, 0.8, 0.9, 1, 1.1, 1.25, 1.4, 1.6, 1.8, 2] as const;

/** Index of the level nearest to z: the first one with the smallest distance. */
export function nearestZoomIndex(z: number): number {
  let best = 0;
  for (let i = 1; i < zoomLevels.length; i++) {
    if (Math.abs(zoomLevels[i] - z) < Math.abs(zoomLevels[best] - z)) best = i;
  }
  return best;
}

export function normaliseZoom(z: unknown): number {
  if (typeof z !== 'number' || !Number.isFinite(z) || z <= 0) return 1;
  return zoomLevels[nearestZoomIndex(z)];
}

export function stepZoom(z: number, direction: 'in' | 'out' | 'reset'): number {
  if (direction === 'reset') return 1;
  const i = nearestZoomIndex(normaliseZoom(z)) + (direction === 'in' ? 1 : -1);
  return zoomLevels[Math.min(zoomLevels.length - 1, Math.max(0, i))];
}

export function readZoom(text: string | null): number {
  if (text === null || text.trim() === '') return 1;
  return normaliseZoom(Number(text));
}

export const zoomCell = new PrefCell<number>(1, {
  key: 'vandrel:zoom',
  parse: readZoom,
  serialise: (z) => String(z),
  follow: false,
});

// ---- Sidebar width --------------------------------------------------------------------

export const sidebarWidthLimits = { min: 190, max: 460, initial: 260 } as const;

export function clampSidebarWidth(n: number): number {
  return Math.min(sidebarWidthLimits.max, Math.max(sidebarWidthLimits.min, n));
}

export function readSidebarWidth(text: string | null): number {
  if (text === null) return sidebarWidthLimits.initial;
  const n = Number(text.trim() === '' ? NaN : text);
  if (!Number.isFinite(n) || n === 0) return sidebarWidthLimits.initial;
  return clampSidebarWidth(n);
}

export const sidebarWidthCell = new PrefCell<number>(sidebarWidthLimits.initial, {
  key: 'vandrel:sidebar-width',
  parse: readSidebarWidth,
  serialise: (n) => String(Math.round(n)),
});

// ---- Arrangement of the sidebar's lists -------------------------------------------------

export type Arrangement = 'added' | 'recent' | 'oldest' | 'name';
export type ArrangeKey = 'checklist' | 'doc' | 'diagram' | 'file' | 'linked';
export type Arrangements = Partial<Record<ArrangeKey, Arrangement>>;

const arrangeKeys: ArrangeKey[] = ['checklist', 'doc', 'diagram', 'file', 'linked'];
const arrangementValues: Arrangement[] = ['added', 'recent', 'oldest', 'name'];

export function readArrangements(text: string | null): Arrangements {
  if (text === null) return {};
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch {
    return {};
  }
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return {};
  const out: Arrangements = {};
  for (const k of arrangeKeys) {
    const v = (raw as Record<string, unknown>)[k];
    if (arrangementValues.includes(v as Arrangement)) out[k] = v as Arrangement;
  }
  return out;
}

export function arrangementOf(all: Arrangements, key: ArrangeKey): Arrangement {
  return all[key] ?? (key === 'linked' ? 'name' : 'added');
}

export const arrangeCell = new PrefCell<Arrangements>(
  {},
  { key: 'vandrel:arrange', parse: readArrangements, serialise: (a) => JSON.stringify(a) },
);
