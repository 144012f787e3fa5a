// Paths reach the page in a lossless form: valid UTF-8 runs as they are, and each byte of a name
// that is not UTF-8 as U+0000 followed by the character of the byte's value (U+0080..U+00FF).
// The page sends that form back untouched; it only turns it into text when it shows a path or
// builds a file name from one.

const ESCAPE = '\u0000';

function isEscapedByte(code: number | undefined): code is number {
  return code !== undefined && code >= 0x80 && code <= 0xff;
}

/** The path's bytes as the core sees them: escapes give their byte, everything else its UTF-8. */
export function pagePathBytes(pagePath: string): Uint8Array {
  const encoder = new TextEncoder();
  const parts: number[] = [];
  let run = '';
  const flush = () => {
    if (run !== '') parts.push(...encoder.encode(run));
    run = '';
  };
  for (let at = 0; at < pagePath.length; at += 1) {
    const next = pagePath.charCodeAt(at + 1);
    if (pagePath[at] === ESCAPE && isEscapedByte(next)) {
      flush();
      parts.push(next);
      at += 1;
    } else {
      run += pagePath[at];
    }
  }
  flush();
  return Uint8Array.from(parts);
}

/**
 * How a path is shown: its bytes read as UTF-8 with each ill-formed part as U+FFFD, the same
 * text the core shows and exports for it.
 */
export function displayPath(pagePath: string): string {
  if (!pagePath.includes(ESCAPE)) return pagePath;
  return new TextDecoder().decode(pagePathBytes(pagePath));
}

/**
 * A path shown on one line, as in a list of names: displayPath with each control character (a line
 * feed, a carriage return, a tab...) as the symbol that pictures it, so one name cannot pass for
 * two.
 */
export function displayPathOnOneLine(pagePath: string): string {
  let shown = '';
  for (const character of displayPath(pagePath)) {
    const code = character.charCodeAt(0);
    if (code < 0x20) shown += String.fromCharCode(0x2400 + code);
    else if (code === 0x7f) shown += '\u2421';
    else shown += character;
  }
  return shown;
}
