import { describe, expect, it } from 'vitest';
import {
  ALGORITHMS_BY_KEY,
  ALL_ALGORITHMS,
  DEFAULT_ALGORITHM_SELECTION,
  HEX_LENGTH_CANDIDATES,
} from './algorithms';

// Display names and digest lengths as the core's catalogue writes them, in result order.
const CORE_CATALOGUE: [string, string, number][] = [
  ['sha224', 'SHA-224', 56],
  ['sha256', 'SHA-256', 64],
  ['sha384', 'SHA-384', 96],
  ['sha512', 'SHA-512', 128],
  ['sha3256', 'SHA3-256', 64],
  ['sha3512', 'SHA3-512', 128],
  ['blake2b512', 'BLAKE2b-512', 128],
  ['blake2s256', 'BLAKE2s-256', 64],
  ['blake3', 'BLAKE3', 64],
  ['md4', 'MD4', 32],
  ['md5', 'MD5', 32],
  ['sha1', 'SHA-1', 40],
  ['ripemd160', 'RIPEMD-160', 40],
  ['crc1', 'CRC1', 2],
  ['crc8', 'CRC8', 2],
  ['crc16', 'CRC16', 4],
  ['crc24', 'CRC24', 6],
  ['crc32', 'CRC32', 8],
  ['xxh364', 'XXH3-64', 16],
];

describe('algorithm catalogue', () => {
  it('lists the core catalogue in result order with identical labels', () => {
    expect(ALL_ALGORITHMS.map((entry) => [entry.key, entry.label])).toEqual(
      CORE_CATALOGUE.map(([key, label]) => [key, label]),
    );
  });

  it('names every algorithm under exactly its digest length', () => {
    for (const [key, , digits] of CORE_CATALOGUE) {
      const lengths = Object.entries(HEX_LENGTH_CANDIDATES)
        .filter(([, keys]) => keys.includes(key as never))
        .map(([length]) => Number(length));
      expect(lengths, key).toEqual([digits]);
    }
  });

  it('selects twelve algorithms by default', () => {
    const off = ALL_ALGORITHMS.filter((entry) => !DEFAULT_ALGORITHM_SELECTION[entry.key]);
    expect(off.map((entry) => entry.label)).toEqual([
      'SHA3-256',
      'SHA3-512',
      'CRC1',
      'CRC8',
      'CRC16',
      'CRC24',
      'XXH3-64',
    ]);
    expect(Object.keys(DEFAULT_ALGORITHM_SELECTION)).toEqual(CORE_CATALOGUE.map(([key]) => key));
    expect(ALGORITHMS_BY_KEY.crc32.label).toBe('CRC32');
  });
});
