// Paths arrive from the core in their "page form": valid UTF-8 runs as they are, and each byte of
// a name that is not UTF-8 as U+0000 followed by the character of the same value (U+0080..U+00FF).
// The page sends that form back untouched; it only turns it into text to show.

const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8', { fatal: false });

/** The path's bytes as the core sees them. */
export function pagePathBytes(pagePath: string): Uint8Array {
  const bytes: number[] = [];
  let run = '';
  const flush = () => {
    if (run !== '') {
      for (const byte of encoder.encode(run)) bytes.push(byte);
      run = '';
    }
  };
  for (let at = 0; at < pagePath.length; at += 1) {
    const code = pagePath.charCodeAt(at);
    const next = pagePath.charCodeAt(at + 1);
    if (code === 0 && next >= 0x80 && next <= 0xff) {
      flush();
      bytes.push(next);
      at += 1;
    } else {
      run += pagePath[at];
    }
  }
  flush();
  return Uint8Array.from(bytes);
}

/**
 * How a path is shown: its bytes read as UTF-8, each ill-formed part as U+FFFD, exactly as the
 * core's display_path writes it into exports.
 */
export function displayPath(pagePath: string): string {
  if (!pagePath.includes('\u0000')) return pagePath;
  return decoder.decode(pagePathBytes(pagePath));
}
