// The one place the file page turns a path into the text it shows. Paths reach the page in
// their page form: a byte of a name that is not valid UTF-8 travels as U+0000 followed by the
// character of that byte's code. Shown, such bytes read as U+FFFD, one per ill-formed part, as
// the core names them in exports; the page form itself is what goes back to the core.

const ESCAPE = 0;

export function shownPath(pagePath: string): string {
  if (!pagePath.includes(String.fromCharCode(ESCAPE))) return pagePath;
  const encoder = new TextEncoder();
  const bytes: number[] = [];
  let run = '';
  for (let index = 0; index < pagePath.length; index += 1) {
    const code = pagePath.charCodeAt(index);
    const next = pagePath.charCodeAt(index + 1);
    if (code === ESCAPE && next >= 0x80 && next <= 0xff) {
      bytes.push(...encoder.encode(run), next);
      run = '';
      index += 1;
    } else {
      run += pagePath[index];
    }
  }
  bytes.push(...encoder.encode(run));
  return new TextDecoder().decode(new Uint8Array(bytes));
}
