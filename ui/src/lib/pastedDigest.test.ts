import { describe, expect, it } from 'vitest';
import { analyzeHashInput, normalizeHashInput } from './hashDetection';
import { digestOfPaste } from './pastedDigest';

// SHA-256 and MD5 of "abc" (FIPS 180-2 appendix B.1; RFC 1321 appendix A.5).
const SHA256 = 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad';
const MD5 = '900150983cd24fb0d6963f7d28e17f72';

describe('digestOfPaste', () => {
  it.each([
    ['a tag and a colon', `sha256:${SHA256}`, SHA256],
    ['the tag as the catalogue labels it, blanks around the colon', `SHA-256 : ${SHA256}`, SHA256],
    ['an OpenSSL spelling of the tag', `SHA2-256:${SHA256}`, SHA256],
    ['a tag without the size', `blake2b:${SHA256}`, SHA256],
    ['upper-case digest, case kept', `md5:${MD5.toUpperCase()}`, MD5.toUpperCase()],
    ['a text-mode checksum line', `${SHA256}  ubuntu-24.04.iso`, SHA256],
    ['a binary-mode checksum line', `${MD5} *ubuntu-24.04.iso`, MD5],
    ['an escaped checksum line', `\\${MD5}  dir\\nname.txt`, MD5],
    ['a name with blanks', `${MD5}  my file (1).txt`, MD5],
    ['a name that looks like hexadecimal', `${MD5}  cafe`, MD5],
    ['a tagged checksum line', `SHA256 (ubuntu-24.04.iso) = ${SHA256}`, SHA256],
    ['a tagged line whose name holds parentheses', `MD5 (a (1).txt) = ${MD5}`, MD5],
    ['an OpenSSL line', `SHA2-256(ubuntu.iso)= ${SHA256}`, SHA256],
    ['surrounding white space and line breaks', `\n\t ${SHA256}  a.iso \r\n`, SHA256],
  ])('takes the digest of %s', (_name, pasted, digest) => {
    expect(digestOfPaste(pasted)).toBe(digest);
  });

  it.each([
    ['a bare digest', SHA256],
    ['a tag that names no algorithm', `foo:${SHA256}`],
    ['a tag before a text that is not hexadecimal', 'sha256:xyz'],
    ['a single blank before the name', `${MD5} file.txt`],
    ['a line without a name', `${MD5}  `],
    ['several checksum lines', `${MD5}  a.txt\n${MD5}  b.txt`],
    ['a tagged line without its digest', 'SHA256 (a.iso) = '],
    ['words', 'not a digest at all'],
  ])('finds none in %s', (_name, pasted) => {
    expect(digestOfPaste(pasted)).toBeNull();
  });
});

describe('normalizeHashInput on pasted forms', () => {
  it.each([
    ['a tagged digest', ` sha256:${SHA256} `, SHA256],
    ['a checksum line', `${MD5}  file.txt`, MD5],
    ['a tagged checksum line', `MD5 (file.txt) = ${MD5}`, MD5],
    // The separators alone make 16 digits, an XXH3-64 value: grouped, not a line naming a file.
    ['grouped digits that form a known length', 'd41d8cd9  8f00b204', 'd41d8cd98f00b204'],
    // 36 digits are no digest, so the line's own digest is taken.
    ['a line whose name is hexadecimal', `${MD5}  cafe`, MD5],
    ['colon-separated bytes, as before', 'ab:cd', 'abcd'],
    ['an unknown tag, kept as typed', `foo:${MD5}`, `foo:${MD5}`],
  ])('%s', (_name, pasted, expected) => {
    expect(normalizeHashInput(pasted)).toBe(expected);
  });

  it('names the candidates of the digest part, not of the whole paste', () => {
    const analysis = analyzeHashInput(`SHA256 (ubuntu-24.04.iso) = ${SHA256}`);
    expect(analysis?.isValidHex).toBe(true);
    expect(analysis?.length).toBe(64);
    expect(analysis?.candidates.map((entry) => entry.label)).toContain('SHA-256');
  });
});

describe('digestOfPaste on arbitrary text', () => {
  // A fixed-seed generator over the characters the forms are made of, so a failure reproduces.
  const ALPHABET = ['a', 'F', '0', '9', 'g', ' ', '*', '\\', '(', ')', '=', ':', '-', '\n', 'é'];
  let seed = 20260;
  const next = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed;
  };

  it('answers null or a hexadecimal part of the text itself', () => {
    for (let round = 0; round < 3000; round += 1) {
      const length = next() % 40;
      const text = Array.from({ length }, () => ALPHABET[next() % ALPHABET.length]).join('');
      const digest = digestOfPaste(text);
      if (digest !== null) {
        expect(digest, JSON.stringify(text)).toMatch(/^[0-9a-fA-F]+$/);
        expect(text.includes(digest), JSON.stringify(text)).toBe(true);
      }
    }
  });
});
