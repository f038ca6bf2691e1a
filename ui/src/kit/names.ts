// How the interface orders names for the eye: numbers by value ("Step 2" before "Step 10")
// and letters without regard to case or accents. Sort lists shown by name with
// `compareNames`. Whether two names clash as files is the engine's question, not this one.

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });
export const compareNames = (a: string, b: string) => collator.compare(a, b);
