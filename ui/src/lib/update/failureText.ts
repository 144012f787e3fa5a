/**
 * A failure as the update check and the about page show it: the error's kind and message joined
 * by a colon, "TimeoutError: The operation timed out.", "Error: Not Found".
 */
export function failureText(error: unknown): string {
  if (typeof error === 'object' && error !== null && 'message' in error) {
    const { name, message } = error as { name?: unknown; message?: unknown };
    const kind = typeof name === 'string' && name !== '' ? name : 'Error';
    return `${kind}: ${String(message)}`;
  }
  return String(error);
}
