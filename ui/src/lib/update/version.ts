// Version comparison for the update check. Service versions are loosely formatted ("v3.0.1",
// "3.0", "3.0.0+build.7"), so parsing never fails: whatever cannot be read counts as 0.

export interface ParsedVersion {
  /** Numeric parts of the core, as many as the text had. */
  core: number[];
  /** Pre-release text after the first hyphen, or null; an empty one means the same as null. */
  prerelease: string | null;
}

/** Text form of a loosely typed value; null and undefined give the empty text. */
export function toText(value: unknown): string {
  return value === null || value === undefined ? '' : String(value);
}

function leadingInteger(piece: string): number {
  // parseInt skips leading white space and one sign and stops at the first non-digit, which is
  // exactly how a piece such as "1rc" or " +2" has to be read.
  const value = Number.parseInt(piece, 10);
  return Number.isNaN(value) ? 0 : value;
}

export function parseVersion(version: unknown): ParsedVersion {
  let text = toText(version).trim();
  if (text.startsWith('v') || text.startsWith('V')) {
    text = text.slice(1);
  }
  const plus = text.indexOf('+');
  if (plus !== -1) {
    text = text.slice(0, plus);
  }
  const hyphen = text.indexOf('-');
  const core = hyphen === -1 ? text : text.slice(0, hyphen);
  const prerelease = hyphen === -1 ? null : text.slice(hyphen + 1);
  return { core: core.split('.').map(leadingInteger), prerelease };
}

const DIGITS_ONLY = /^[0-9]+$/;

function compareNumericIdentifiers(a: string, b: string): number {
  // BigInt keeps identifiers longer than 15 digits exact.
  const left = BigInt(a);
  const right = BigInt(b);
  if (right > left) return 1;
  if (right < left) return -1;
  return 0;
}

/**
 * Pre-release precedence of Semantic Versioning 2.0.0. Greater than zero when `b` (the candidate)
 * takes precedence over `a` (the running version's pre-release); absent or empty means a release.
 */
export function comparePrerelease(
  a: string | null | undefined,
  b: string | null | undefined,
): number {
  if (a === b) return 0;
  if (a === null || a === undefined || a === '') return -1;
  if (b === null || b === undefined || b === '') return 1;
  const left = a.split('.');
  const right = b.split('.');
  const length = Math.max(left.length, right.length);
  for (let i = 0; i < length; i++) {
    const x = left[i];
    const y = right[i];
    if (x === undefined) return 1;
    if (y === undefined) return -1;
    if (x === y) continue;
    const xNumeric = DIGITS_ONLY.test(x);
    const yNumeric = DIGITS_ONLY.test(y);
    // Numeric identifiers settle the comparison even when equal in value ("01" and "1").
    if (xNumeric && yNumeric) return compareNumericIdentifiers(x, y);
    if (xNumeric) return 1;
    if (yNumeric) return -1;
    return y > x ? 1 : -1;
  }
  return 0;
}

/** True when `candidate` is a newer version than `current`. */
export function isNewerVersion(current: unknown, candidate: unknown): boolean {
  const a = parseVersion(current);
  const b = parseVersion(candidate);
  const length = Math.max(a.core.length, b.core.length);
  for (let i = 0; i < length; i++) {
    const x = a.core[i] ?? 0;
    const y = b.core[i] ?? 0;
    if (x !== y) return y > x;
  }
  return comparePrerelease(a.prerelease, b.prerelease) > 0;
}
