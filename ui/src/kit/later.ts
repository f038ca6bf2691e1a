// The one wording every control uses whose work arrives in a later version: show
// `laterWork` as its notice (or title) rather than writing a sentence of its own.

/** What every control says whose work arrives in a later version: one wording everywhere. */
export const laterWork = 'That arrives in a later version.';
