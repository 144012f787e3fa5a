// Links from the version service are handed to the system's default handler, so only absolute
// web addresses pass: anything else (javascript:, data:, file:, ftp:, relative paths) could make
// the handler run or open something the user never meant to.

const WEB_SCHEMES = new Set(['http:', 'https:']);

/** The normalised serialisation of an absolute http(s) URL, or null for anything else. */
export function sanitizeUrl(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const trimmed = value.trim();
  if (trimmed === '') return null;
  let url: URL;
  try {
    url = new URL(trimmed);
  } catch {
    return null;
  }
  return WEB_SCHEMES.has(url.protocol) ? url.href : null;
}
