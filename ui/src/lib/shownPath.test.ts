import { describe, expect, it } from 'vitest';
import { shownPath } from './shownPath';

describe('shownPath', () => {
  it.each([
    ['a valid name as it is', '/home/ann/Résumé.pdf', '/home/ann/Résumé.pdf'],
    ['a Latin-1 byte as one replacement character', '/x/r\u0000\u00e9.bin', '/x/r\ufffd.bin'],
    ['two separate ill-formed bytes', '/\u0000\u00ff/\u0000\u00fe', '/\ufffd/\ufffd'],
  ])('shows %s', (_name, pagePath, shown) => {
    expect(shownPath(pagePath)).toBe(shown);
  });
});
