import { describe, expect, it } from 'vitest';
import {
  ALGORITHMS_BY_KEY,
  ALL_ALGORITHMS,
  DEFAULT_ALGORITHM_SELECTION,
  HEX_LENGTH_CANDIDATES,
} from './algorithms';
import coreCatalogue from './catalogue.json';

// The core's catalogue, in result order, as `tarnvell-catalogue-json` writes it (a CTest test keeps
// this file equal to the core's table).
const CORE_CATALOGUE: [string, string, number][] = coreCatalogue.map((row) => [
  row.key,
  row.displayName,
  row.hexDigits,
]);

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

  it("names the candidates of one length in the core catalogue's rank, the most published first", () => {
    expect(HEX_LENGTH_CANDIDATES[64]).toEqual(['sha256', 'blake3', 'sha3256', 'blake2s256']);
    for (const keys of Object.values(HEX_LENGTH_CANDIDATES)) {
      const ranks = keys.map((key) => coreCatalogue.find((row) => row.key === key)?.rank ?? -1);
      expect(ranks).toEqual([...ranks].sort((a, b) => a - b));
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
