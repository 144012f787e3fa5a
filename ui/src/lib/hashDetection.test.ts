import { describe, expect, it } from 'vitest';
import { type AlgorithmSelection, DEFAULT_ALGORITHM_SELECTION } from './algorithms';
import { analyzeHashInput, compareHashes, normalizeHashInput } from './hashDetection';

const hex = (digits: number, char = 'a') => char.repeat(digits);
const labels = (entries: readonly { label: string }[] | undefined) =>
  entries?.map((entry) => entry.label);

describe('normalizeHashInput', () => {
  it.each([
    ['prefix, colons and outer blanks', ' 0xAB:CD ', 'ABCD'],
    ['inner spaces, tabs and line breaks', 'ab cd\tef\n01\r\n23', 'abcdef0123'],
    ['upper case kept', 'DEADBEEF', 'DEADBEEF'],
    ['upper-case prefix', '0XFF', 'FF'],
    ['prefix alone stays', '0x', '0x'],
    ['only one prefix removed', '0x0xAB', '0x0xAB'],
    ['prefix only at the very start', 'ab0xcd', 'ab0xcd'],
    ['non-hex kept as typed, trimmed', '  g1 23:45 ', 'g1 23:45'],
    ['blank', ' \t\n ', ''],
    ['missing', undefined, ''],
    ['null', null, ''],
    ['only separators', ' : : ', ': :'],
  ])('%s', (_name, input, expected) => {
    expect(normalizeHashInput(input)).toBe(expected);
  });
});

describe('analyzeHashInput', () => {
  it.each([
    ['empty text', '', undefined, null],
    ['blank text', '   ', undefined, null],
    [
      'invalid letter beyond f',
      'g123',
      DEFAULT_ALGORITHM_SELECTION,
      { isValidHex: false, length: 4, candidates: [], disabled: [], all: false },
    ],
    [
      'prefix alone',
      '0x',
      undefined,
      { isValidHex: false, length: 2, candidates: [], disabled: [], all: false },
    ],
    [
      'valid length without candidates',
      hex(10),
      DEFAULT_ALGORITHM_SELECTION,
      { isValidHex: true, length: 10, candidates: [], disabled: [], all: false },
    ],
    [
      '64 digits in hint order',
      hex(64),
      undefined,
      {
        isValidHex: true,
        length: 64,
        candidates: [
          'SHA-256',
          'BLAKE3',
          'SHA3-256',
          'BLAKE2s-256',
          'BLAKE2b-256',
          'SHA-512/256',
          'SM3',
        ],
        disabled: [],
        all: false,
      },
    ],
    [
      '128 digits with default selection',
      hex(128),
      DEFAULT_ALGORITHM_SELECTION,
      {
        isValidHex: true,
        length: 128,
        candidates: ['SHA-512', 'BLAKE2b-512', 'SHA3-512'],
        disabled: ['SHA3-512'],
        all: false,
      },
    ],
    [
      '2 digits with the CRCs off',
      '0x7f',
      DEFAULT_ALGORITHM_SELECTION,
      {
        isValidHex: true,
        length: 2,
        candidates: ['CRC8', 'CRC1'],
        disabled: ['CRC8', 'CRC1'],
        all: true,
      },
    ],
    [
      'a map without the key counts as off',
      hex(16),
      {},
      {
        isValidHex: true,
        length: 16,
        candidates: ['XXH3-64', 'XXH64'],
        disabled: ['XXH3-64', 'XXH64'],
        all: true,
      },
    ],
  ])('%s', (_name, input, map, expected) => {
    const analysis = analyzeHashInput(input, map);
    if (expected === null) {
      expect(analysis).toBeNull();
      return;
    }
    expect(analysis).not.toBeNull();
    expect(analysis?.isValidHex).toBe(expected.isValidHex);
    expect(analysis?.length).toBe(expected.length);
    expect(labels(analysis?.candidates)).toEqual(expected.candidates);
    expect(labels(analysis?.disabledCandidates)).toEqual(expected.disabled);
    expect(analysis?.allCandidatesDisabled).toBe(expected.all);
  });

  it('reports the normalized text and its length', () => {
    expect(analyzeHashInput(' 0xAB:CD ')).toMatchObject({ trimmed: 'ABCD', length: 4 });
  });
});

describe('compareHashes', () => {
  const md5 = '0cc175b9c0f1b6a831c399e269772661';
  const results = [
    { type: 'MD5', hash: md5 },
    { type: 'SHA-1', hash: '86f7e437faa5a7fce15d1ddcb9eaeaea377667b8' },
    { type: 'CRC32', hash: 'e8b7be43' },
    { type: 'CRC8', hash: 'e8b7be43' },
  ];
  const withMd4 = (on: boolean): AlgorithmSelection => ({
    ...DEFAULT_ALGORITHM_SELECTION,
    md4: on,
  });

  it('answers null when there is nothing to compare', () => {
    expect(compareHashes(results, '  ')).toBeNull();
    expect(compareHashes([], md5)).toBeNull();
    expect(compareHashes(null, md5)).toBeNull();
  });

  it('matches in any position, ignoring case and separators, naming every match', () => {
    const comparison = compareHashes(results, '0xE8:B7:BE:43', DEFAULT_ALGORITHM_SELECTION);
    expect(comparison).toMatchObject({
      matched: true,
      matchedTypes: ['CRC32', 'CRC8'],
      missingDisabledCandidates: [],
      missingUncalculatedCandidates: [],
    });
  });

  it('matches an upper-case paste against a lower-case digest', () => {
    expect(compareHashes(results, md5.toUpperCase())?.matchedTypes).toEqual(['MD5']);
  });

  // XXH128, of the same length, is off by default.
  it.each([
    ['on now', true, ['XXH128'], ['MD4']],
    ['still off', false, ['MD4', 'XXH128'], []],
  ])('splits an uncomputed MD4 by the current map (%s)', (_name, md4, disabled, uncalculated) => {
    const comparison = compareHashes(results, hex(32, 'b'), withMd4(md4));
    expect(comparison?.matched).toBe(false);
    expect(comparison?.matchedTypes).toEqual([]);
    expect(labels(comparison?.missingDisabledCandidates)).toEqual(disabled);
    expect(labels(comparison?.missingUncalculatedCandidates)).toEqual(uncalculated);
  });

  it('leaves both missing lists empty without a map or for invalid text', () => {
    const noMap = compareHashes(results, hex(32, 'b'));
    expect(noMap?.missingDisabledCandidates).toEqual([]);
    expect(noMap?.missingUncalculatedCandidates).toEqual([]);
    const invalid = compareHashes(results, 'not a hash', withMd4(true));
    expect(invalid).toMatchObject({
      matched: false,
      missingDisabledCandidates: [],
      missingUncalculatedCandidates: [],
    });
    expect(invalid?.analysis.isValidHex).toBe(false);
  });

  it('gives a no-match verdict for a valid length without candidates', () => {
    expect(compareHashes(results, hex(10))).toMatchObject({ matched: false, matchedTypes: [] });
  });
});
