import { describe, expect, it } from 'vitest';
import { displayPath, displayPathOnOneLine, pagePathBytes } from './pagePath';

describe('displayPath', () => {
  // The same names as the core's own table, so both sides show a path alike.
  it.each([
    ['plain', '/x/plain.bin', '/x/plain.bin'],
    ['valid UTF-8', '/x/café', '/x/café'],
    ['a Latin-1 byte', '/x/r\u0000\u00e9.bin', '/x/r\ufffd.bin'],
    [
      'a cut sequence, one replacement for the whole part',
      '/x/\u0000\u00e2\u0000\u009c',
      '/x/\ufffd',
    ],
    ['an overlong slash', '\u0000\u00c0\u0000\u00af', '\ufffd\ufffd'],
    ['an encoded surrogate', '\u0000\u00ed\u0000\u00a0\u0000\u0080', '\ufffd\ufffd\ufffd'],
    ['escapes that form valid UTF-8 together', '/x/\u0000\u00c3\u0000\u00a9', '/x/é'],
  ])('%s', (_name, pagePath, shown) => {
    expect(displayPath(pagePath)).toBe(shown);
  });

  it('shows a NUL that escapes no byte as it is', () => {
    expect(displayPath('/x/a\u0000b')).toBe('/x/a\u0000b');
  });
});

describe('pagePathBytes', () => {
  it('gives back the bytes the core sent', () => {
    expect(Array.from(pagePathBytes('r\u0000\u00e9é'))).toEqual([0x72, 0xe9, 0xc3, 0xa9]);
  });
});

describe('displayPathOnOneLine', () => {
  it.each([
    ['a plain name', 'sub/a b.txt', 'sub/a b.txt'],
    ['a line feed', 'two\nlines', 'two\u240alines'],
    ['a carriage return and a tab', '\tcr\r', '\u2409cr\u240d'],
    ['a delete', 'del\u007f', 'del\u2421'],
    ['a byte that is not UTF-8', 'r\u0000\u00e9\n', 'r\ufffd\u240a'],
  ])('%s', (_name, pagePath, shown) => {
    expect(displayPathOnOneLine(pagePath)).toBe(shown);
  });
});
