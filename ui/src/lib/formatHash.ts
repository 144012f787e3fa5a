// Letter case of digests as the user sees, copies and exports them. The core always answers in
// lower case; upper case is purely a display preference.

export interface HashLine {
  type: string;
  hash: string;
}

/** The digest in the chosen case; anything that is not text gives the empty text. */
export function applyHashCase(value: unknown, uppercase: boolean): string {
  if (typeof value !== 'string') return '';
  return uppercase ? value.toUpperCase() : value.toLowerCase();
}

export function applyHashCaseToList<T extends HashLine>(list: unknown, uppercase: boolean): T[] {
  if (!Array.isArray(list)) return [];
  return (list as T[]).map((result) => ({
    ...result,
    hash: applyHashCase(result.hash, uppercase),
  }));
}

/** One "TYPE: digest" line per result, with no line feed after the last. */
export function formatHashLines(list: unknown, uppercase: boolean): string {
  return applyHashCaseToList(list, uppercase)
    .map((result) => `${result.type}: ${result.hash}`)
    .join('\n');
}
