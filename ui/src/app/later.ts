/** What every control says whose work arrives in a later version: one wording everywhere. */
export const laterWork = 'That arrives in a later version.';
