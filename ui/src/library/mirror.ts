// The main window's copy of the library. It is loaded once; after each operation the
// host answers with a patch in which everything unchanged is named instead of sent,
// so the mirror keeps those very JavaScript objects (and React skips their views).
//
// Patch markers (built by the engine):
//   {"$vdl":"same"}               the old value at this place
//   {"$vdl":"at","i":N}           in an array: the old array's element N
//   {"$vdl":"in","i":N,"v":P}     in an array: the old element N, changed as P says
//   {"$vdl":"raw","v":V}          V as it is
//   {"$vdl":"splice","from":F,"to":T,"insert":S}
//                                 the old text with its UTF-16 units [F, T) replaced by S
// Any other object or array is rebuilt member by member against the old value.

type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

function element(old: unknown, marker: Record<string, unknown>): unknown {
  const i = marker.i;
  if (!Array.isArray(old) || typeof i !== 'number' || i < 0 || i >= old.length) {
    throw new Error('The library patch does not fit the library');
  }
  return old[i];
}

// A long text changed in one place: its changed part only.
function splice(old: unknown, marker: Record<string, unknown>): string {
  const { from, to, insert } = marker;
  if (
    typeof old !== 'string' ||
    typeof from !== 'number' ||
    typeof to !== 'number' ||
    typeof insert !== 'string' ||
    !(0 <= from && from <= to && to <= old.length)
  ) {
    throw new Error('The library patch does not fit the library');
  }
  return old.slice(0, from) + insert + old.slice(to);
}

/** The new value from the old one and a patch. */
export function applyPatch<T = Json>(old: unknown, patch: unknown): T {
  return rebuild(old, patch) as T;
}

function rebuild(old: unknown, patch: unknown): unknown {
  if (Array.isArray(patch)) {
    return patch.map((item) => {
      if (isObject(item) && '$vdl' in item) {
        if (item.$vdl === 'at') return element(old, item);
        if (item.$vdl === 'in') return rebuild(element(old, item), item.v);
      }
      return rebuild(undefined, item);
    });
  }
  if (isObject(patch)) {
    if ('$vdl' in patch) {
      if (patch.$vdl === 'same') return old;
      if (patch.$vdl === 'raw') return patch.v;
      if (patch.$vdl === 'splice') return splice(old, patch);
      throw new Error('The library patch does not fit the library');
    }
    const base = isObject(old) ? old : {};
    const out: Record<string, unknown> = {};
    for (const key of Object.keys(patch)) out[key] = rebuild(base[key], patch[key]);
    return out;
  }
  return patch;
}
