// The text a view shows for a failure, else the caller's fixed text.

// The message of an Error, a plain text, or an object's text `message`;
// empty texts count as none.
export function failureText(failure: unknown, fallback: string): string {
  if (typeof failure === 'string') return failure || fallback;
  if (typeof failure === 'object' && failure !== null && 'message' in failure) {
    const { message } = failure;
    if (typeof message === 'string' && message) return message;
  }
  return fallback;
}

// failureText, but a plain text gives the fixed text: the program's own
// commands refuse with plain back-end detail (a database error, a missing
// file), which the cached data hooks, the settings and Live Sessions do not
// show. fetchRemote turns its refusals into Errors, so they still show.
export function errorText(failure: unknown, fallback: string): string {
  return typeof failure === 'string' ? fallback : failureText(failure, fallback);
}
