// The one way a page reports a failed call it cannot show: to the console, with what it
// was doing, as a handler for a promise's catch.

/** A catch handler that logs `what` and the error. */
export const logError =
  (what: string) =>
  (e: unknown): void =>
    console.error(what, e);
