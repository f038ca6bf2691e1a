// The script every exported web page carries. It finds what it drives only by data-vdl
// marks (never by class names): ticking steps (kept in the browser per export), tallies
// and check-all boxes, the details switch, picture switches, doc folds, the project
// page's divider, the pinned head heights, jumps to fragments, the video viewer, printing.
// No framework and no imports at run time: it is built into one small stand-alone script.

const q = <T extends Element = HTMLElement>(root: ParentNode, mark: string): T[] =>
  Array.from(root.querySelectorAll<T>(`[data-vdl="${mark}"]`));
const q1 = <T extends Element = HTMLElement>(root: ParentNode, mark: string): T | null =>
  root.querySelector<T>(`[data-vdl="${mark}"]`);

// The elements of a checklist that belong to it and not to a checklist nested inside it.
const own = <T extends Element = HTMLElement>(root: Element, mark: string): T[] =>
  q<T>(root, mark).filter((e) => e.closest('[data-vdl="checklist"]') === root);

function readStore(key: string): Record<string, boolean> {
  try {
    const raw = localStorage.getItem(key);
    const value: unknown = raw ? JSON.parse(raw) : {};
    return value && typeof value === 'object' && !Array.isArray(value)
      ? (value as Record<string, boolean>)
      : {};
  } catch {
    return {};
  }
}

function writeStore(key: string, value: unknown) {
  try {
    localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // Private browsing or a full store: ticking works, it is just not remembered.
  }
}

function setFlag(e: Element, name: string, on: boolean) {
  if (on) e.setAttribute(name, '');
  else e.removeAttribute(name);
}

function checklist(root: HTMLElement) {
  const exportId = root.getAttribute('data-export');
  const key = `vandrel:${exportId !== null ? `${exportId}:` : ''}${root.getAttribute('data-checklist') ?? ''}`;
  const stored = readStore(key);
  const steps = own<HTMLElement>(root, 'step');
  const boxOf = (step: Element) => q1<HTMLInputElement>(step, 'step-check');
  for (const step of steps) {
    const box = boxOf(step);
    if (box) box.checked = stored[step.getAttribute('data-id') ?? ''] === true;
  }
  const ticks = own<HTMLElement>(root, 'tick');
  const sections = own<HTMLElement>(root, 'section');

  const refresh = () => {
    let done = 0;
    steps.forEach((step, i) => {
      const on = !!boxOf(step)?.checked;
      if (on) done++;
      setFlag(step, 'data-done', on);
      if (ticks[i]) setFlag(ticks[i], 'data-done', on);
    });
    const total = steps.length;
    for (const t of own(root, 'tally-done')) t.textContent = String(done);
    for (const b of own(root, 'bar-fill')) b.style.width = `${total ? Math.round((100 * done) / total) : 0}%`;
    for (const u of own(root, 'uncheck-all')) u.hidden = done === 0;
    for (const section of sections) {
      const boxes = q<HTMLInputElement>(section, 'step-check');
      const n = boxes.filter((b) => b.checked).length;
      const count = q1(section, 'section-count');
      if (count) {
        count.textContent = `${n}/${boxes.length}`;
        setFlag(count, 'data-complete', boxes.length > 0 && n === boxes.length);
      }
      const all = q1<HTMLInputElement>(section, 'check-all');
      if (all) {
        all.checked = boxes.length > 0 && n === boxes.length;
        all.indeterminate = n > 0 && n < boxes.length;
        all.title = all.checked ? 'Uncheck every step here' : 'Check every step here';
      }
    }
    root.dispatchEvent(
      new CustomEvent('vdl:progress', {
        bubbles: true,
        detail: { id: root.getAttribute('data-checklist') ?? '', done, total },
      }),
    );
  };

  const save = () => {
    const value = readStore(key);
    for (const step of steps) value[step.getAttribute('data-id') ?? ''] = !!boxOf(step)?.checked;
    writeStore(key, value);
  };

  root.addEventListener('change', (e) => {
    const target = e.target as HTMLElement;
    const mark = target.getAttribute('data-vdl');
    if (mark === 'step-check') {
      save();
      refresh();
    } else if (mark === 'check-all') {
      const section = target.closest('[data-vdl="section"]');
      const on = (target as HTMLInputElement).checked;
      if (section) for (const b of q<HTMLInputElement>(section, 'step-check')) b.checked = on;
      save();
      refresh();
    }
  });

  for (const u of own(root, 'uncheck-all')) {
    u.addEventListener('click', () => {
      for (const step of steps) {
        const b = boxOf(step);
        if (b) b.checked = false;
      }
      save();
      refresh();
    });
  }

  for (const d of own(root, 'details-toggle')) {
    d.addEventListener('click', () => {
      const open = d.getAttribute('aria-pressed') === 'true';
      for (const fold of own<HTMLDetailsElement>(root, 'step-fold')) {
        if (q1(fold, 'step-body')) fold.open = open;
      }
      d.textContent = open ? 'Hide details' : 'Show details';
      d.title = open ? "Hide every step's details" : "Show every step's details";
      d.setAttribute('aria-pressed', open ? 'false' : 'true');
    });
  }

  // A click on a step head that is not on its checkbox, a button or a link folds the step;
  // a step without explanation does not fold at all.
  for (const fold of own<HTMLDetailsElement>(root, 'step-fold')) {
    const summary = fold.querySelector(':scope > summary');
    summary?.addEventListener('click', (e) => {
      const t = e.target as Element;
      if (t.closest('label, input, button, a')) return;
      if (!q1(fold, 'step-body')) e.preventDefault();
    });
    fold.addEventListener('toggle', () => {
      if (summary && q1(fold, 'step-body'))
        summary.setAttribute('title', fold.open ? 'Hide the explanation' : 'Show the explanation');
    });
  }
  for (const section of sections) {
    const fold = q1<HTMLDetailsElement>(section, 'section-fold');
    const summary = fold?.querySelector<HTMLElement>(':scope > summary');
    fold?.addEventListener('toggle', () => {
      summary?.setAttribute('title', fold.open ? 'Collapse section' : 'Expand section');
    });
    if (summary) pinSectionHead(section, summary);
  }

  refresh();
}

// A headed section's head pins under the page head and its step heads pin below it, as in
// the application: the section takes the class the application gives it and publishes its
// head's height as --vdl-section-pinned, in whole pixels rounded down so the rows tuck
// under the head's edge.
function pinSectionHead(section: HTMLElement, head: HTMLElement) {
  section.classList.add('vdl-head-pins');
  const publish = () =>
    section.style.setProperty('--vdl-section-pinned', `${Math.floor(head.getBoundingClientRect().height)}px`);
  publish();
  if (typeof ResizeObserver !== 'undefined') new ResizeObserver(publish).observe(head);
}

// ---- Pictures ----------------------------------------------------------------------

const PICTURE_ICON =
  '<svg width="12" height="12" viewBox="0 0 16 16" aria-hidden="true" fill="none" stroke="currentColor" stroke-width="1.4"><rect x="1.5" y="2.5" width="13" height="11" rx="1.5"/><circle cx="5.5" cy="6" r="1.3"/><path d="M2 12l4-4 3 3 2-2 3 3"/></svg>';

let peeking: { img: HTMLImageElement; stand: HTMLElement } | null = null;

function endPeek() {
  if (!peeking) return;
  peeking.img.hidden = true;
  peeking.stand.hidden = false;
  peeking = null;
}

function pictureSwitch(button: HTMLElement) {
  const scope = button.closest('[data-vdl="step"], [data-vdl="doc-card"]');
  if (!scope) return;
  const pictures = Array.from(scope.querySelectorAll<HTMLImageElement>('img'));
  if (pictures.length === 0) {
    button.hidden = true;
    return;
  }
  const stands = pictures.map((img) => {
    const stand = document.createElement('button');
    stand.type = 'button';
    stand.className = 'picture-stand';
    stand.title = 'Show this picture';
    stand.hidden = true;
    stand.innerHTML = PICTURE_ICON;
    const label = document.createElement('span');
    label.textContent = (img.getAttribute('alt') ?? '').trim() || 'picture';
    stand.appendChild(label);
    stand.addEventListener('click', (e) => {
      e.preventDefault();
      e.stopPropagation();
      endPeek();
      img.hidden = false;
      stand.hidden = true;
      peeking = { img, stand };
    });
    img.parentNode?.insertBefore(stand, img);
    return stand;
  });
  button.addEventListener('click', (e) => {
    e.preventDefault();
    e.stopPropagation();
    endPeek();
    const hide = button.getAttribute('aria-pressed') !== 'true';
    pictures.forEach((img, i) => {
      img.hidden = hide;
      stands[i].hidden = !hide;
    });
    const label = hide ? 'Show the pictures' : 'Hide the pictures';
    button.setAttribute('aria-pressed', hide ? 'true' : 'false');
    button.title = label;
    button.setAttribute('aria-label', label);
  });
}

// ---- Doc folds -----------------------------------------------------------------------

function docFolds(doc: HTMLElement) {
  const toggle = q1(doc, 'fold-toggle');
  if (!toggle) return;
  const folds = () => Array.from(doc.querySelectorAll<HTMLDetailsElement>('details[data-fold]'));
  const redraw = () => {
    const all = folds();
    const closed = all.length > 0 && all.every((f) => !f.open);
    toggle.textContent = closed ? 'Open all' : 'Fold all';
    toggle.title = closed ? 'Open every section' : 'Fold every section';
    toggle.setAttribute('aria-pressed', closed ? 'true' : 'false');
  };
  toggle.addEventListener('click', () => {
    const all = folds();
    const open = all.length > 0 && all.every((f) => !f.open);
    for (const f of all) f.open = open;
    redraw();
  });
  // "toggle" does not bubble: listen in the capture phase.
  doc.addEventListener('toggle', redraw, true);
  redraw();
}

// ---- Divider -------------------------------------------------------------------------

const WIDTH_KEY = 'vandrel:export-sidebar-width';

function divider(resizer: HTMLElement) {
  const root = document.documentElement;
  const apply = (px: number) => root.style.setProperty('--sidebar-width', `${px}px`);
  try {
    const stored = Number(localStorage.getItem(WIDTH_KEY));
    if (Number.isFinite(stored) && stored !== 0) apply(stored);
  } catch {
    // No storage: the style sheet's width stays.
  }
  let width: number | null = null;
  const move = (e: PointerEvent) => {
    width = Math.min(460, Math.max(190, Math.round(e.clientX)));
    apply(width);
  };
  const up = () => {
    window.removeEventListener('pointermove', move);
    window.removeEventListener('pointerup', up);
    document.body.style.cursor = '';
    document.body.style.userSelect = '';
    if (width !== null) {
      try {
        localStorage.setItem(WIDTH_KEY, String(width));
      } catch {
        // Not remembered.
      }
    }
  };
  resizer.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    width = null;
    document.body.style.cursor = 'col-resize';
    document.body.style.userSelect = 'none';
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  });
  resizer.addEventListener('dblclick', () => {
    apply(260);
    try {
      localStorage.removeItem(WIDTH_KEY);
    } catch {
      // Nothing stored.
    }
  });
}

// ---- Pinned head height and jumps ----------------------------------------------------

// The shown page head's height, rounded up (--pinned-height: what a jump must clear) and
// down (--pinned-height-down: where a checklist's section and step heads pin, tucked
// under the head's edge so no sliver of the rows shows between them, as in the app).
function pinnedHeight() {
  const heads = q(document, 'page-head');
  const shown = heads.find((h) => h.offsetParent !== null || h.getClientRects().length > 0);
  const height = shown ? shown.getBoundingClientRect().height : 0;
  const root = document.documentElement.style;
  root.setProperty('--pinned-height', `${Math.ceil(height)}px`);
  root.setProperty('--pinned-height-down', `${Math.floor(height)}px`);
}

function decodedFragment(): string {
  const raw = location.hash.replace(/^#/, '');
  try {
    return decodeURIComponent(raw);
  } catch {
    return raw;
  }
}

function jump() {
  const id = decodedFragment();
  if (!id) return;
  const target = document.getElementById(id);
  if (!target) return;
  for (let e: Element | null = target; e; e = e.parentElement) {
    if (e instanceof HTMLDetailsElement) e.open = true;
  }
  target.scrollIntoView();
}

// ---- Videos --------------------------------------------------------------------------

const VIDEO_EXT = /\.(mp4|m4v|mov|webm|ogv|ogg|mkv|avi)$/i;

function isVideo(a: HTMLAnchorElement): boolean {
  const href = a.getAttribute('href') ?? '';
  if (/^data:/i.test(href)) {
    const type = href.slice(5).split(/[;,]/)[0].trim().toLowerCase();
    if (type.startsWith('video/')) return true;
    return VIDEO_EXT.test(a.getAttribute('download') ?? '');
  }
  return VIDEO_EXT.test(href.split(/[?#]/)[0]);
}

function videoName(a: HTMLAnchorElement): string {
  const download = a.getAttribute('download');
  if (download) return download;
  const href = a.getAttribute('href') ?? '';
  if (!/^data:/i.test(href)) {
    let path = href.split(/[?#]/)[0];
    try {
      path = decodeURIComponent(path);
    } catch {
      // As written.
    }
    const last = path.split('/').pop();
    if (last) return last;
  }
  return (a.textContent ?? '').trim() || 'Video';
}

function videoViewer() {
  const viewer = q1(document, 'video-viewer');
  const player = viewer && q1<HTMLVideoElement>(viewer, 'video-player');
  if (!viewer || !player) return;
  const failed = q1(viewer, 'video-failed');
  const name = q1(viewer, 'video-name');
  const close = () => {
    if (viewer.hidden) return;
    viewer.hidden = true;
    player.pause();
    player.removeAttribute('src');
    player.load();
  };
  player.addEventListener('error', () => {
    if (viewer.hidden) return;
    player.hidden = true;
    if (failed) failed.hidden = false;
  });
  viewer.addEventListener('click', (e) => {
    if (e.target === viewer) close();
  });
  q1(viewer, 'video-close')?.addEventListener('click', close);
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') close();
  });
  document.addEventListener('click', (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.ctrlKey || e.shiftKey || e.altKey) return;
    const a = (e.target as Element | null)?.closest?.('a[href]') as HTMLAnchorElement | null;
    if (!a || viewer.contains(a) || !isVideo(a)) return;
    e.preventDefault();
    const href = a.getAttribute('href') ?? '';
    const title = videoName(a);
    if (name) name.textContent = title;
    for (const open of q<HTMLAnchorElement>(viewer, 'video-open')) {
      open.href = href;
      if (/^data:/i.test(href)) open.setAttribute('download', title);
      else open.removeAttribute('download');
    }
    player.hidden = false;
    if (failed) failed.hidden = true;
    viewer.hidden = false;
    player.src = href;
    player.play().catch(() => {
      // Autoplay refused or the format failed: the error handler shows the failure box.
    });
  });
}

// ---- Printing ------------------------------------------------------------------------

// Printing opens every closed disclosure element and closes them again afterwards. The
// print media query covers browsers (and print previews) that never send the events.
let openedForPrint: HTMLDetailsElement[] | null = null;
const openForPrint = () => {
  if (openedForPrint) return;
  openedForPrint = Array.from(document.querySelectorAll<HTMLDetailsElement>('details:not([open])'));
  for (const d of openedForPrint) d.open = true;
};
const closeAfterPrint = () => {
  for (const d of openedForPrint ?? []) d.open = false;
  openedForPrint = null;
};
window.addEventListener('beforeprint', openForPrint);
window.addEventListener('afterprint', closeAfterPrint);
const printMedia = window.matchMedia?.('print');
const onPrintMedia = (e: { matches: boolean }) => (e.matches ? openForPrint() : closeAfterPrint());
if (printMedia?.addEventListener) printMedia.addEventListener('change', onPrintMedia);
else printMedia?.addListener?.(onPrintMedia);

// ---- Start ---------------------------------------------------------------------------

for (const root of q(document, 'checklist')) checklist(root);
for (const b of q(document, 'pictures')) pictureSwitch(b);
for (const doc of q(document, 'doc')) docFolds(doc);
for (const r of q(document, 'resizer')) divider(r);
videoViewer();

document.addEventListener(
  'click',
  (e) => {
    if (peeking && !peeking.stand.contains(e.target as Node)) endPeek();
  },
  true,
);
document.addEventListener('keydown', (e) => {
  if (e.key === 'Escape') endPeek();
});

pinnedHeight();
window.addEventListener('resize', pinnedHeight);
window.addEventListener('hashchange', () => {
  pinnedHeight();
  jump();
});
if (typeof ResizeObserver !== 'undefined') {
  const observer = new ResizeObserver(pinnedHeight);
  for (const h of q(document, 'page-head')) observer.observe(h);
}
jump();
export {};
