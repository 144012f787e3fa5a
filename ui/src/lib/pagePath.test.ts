import { describe, expect, it } from 'vitest';
import { displayPath, pagePathBytes } from './pagePath';

describe('displayPath', () => {
  it.each([
    ['plain UTF-8 stays as it is', '/x/été.txt', '/x/été.txt'],
    [
      'an escaped Latin-1 byte becomes one replacement character',
      '/x/r\u0000\u00e9.bin',
      '/x/r\ufffd.bin',
    ],
    [
      'escaped bytes that form UTF-8 together read as that character',
      '/x/\u0000\u00c3\u0000\u00a9',
      '/x/é',
    ],
    ['a lone NUL that escapes nothing is kept', 'a\u0000b', 'a\u0000b'],
    ['an empty path', '', ''],
  ])('%s', (_name, pagePath, shown) => {
    expect(displayPath(pagePath)).toBe(shown);
  });
});

describe('pagePathBytes', () => {
  it('gives back the bytes the core sent', () => {
    expect(Array.from(pagePathBytes('r\u0000\u00e9é'))).toEqual([0x72, 0xe9, 0xc3, 0xa9]);
  });
});
