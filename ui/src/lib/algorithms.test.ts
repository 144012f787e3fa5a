import { describe, expect, it } from 'vitest';
import {
  ALGORITHM_GROUPS,
  ALGORITHM_KEYS,
  ALGORITHMS_BY_KEY,
  ALL_ALGORITHMS,
  ALL_GROUPS,
  CRC_ALGORITHMS,
  DEFAULT_ALGORITHM_SELECTION,
  HEX_LENGTH_CANDIDATES,
  NON_CRYPTOGRAPHIC_ALGORITHMS,
  OTHER_ALGORITHMS,
  pageOptions,
  selectionOf,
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
    expect([...ALGORITHM_KEYS]).toEqual(CORE_CATALOGUE.map(([key]) => key));
    expect(ALL_ALGORITHMS.map((entry) => [entry.key, entry.label])).toEqual(
      CORE_CATALOGUE.map(([key, label]) => [key, label]),
    );
  });

  it('takes each group and default from the core, every row in one group', () => {
    expect(ALL_ALGORITHMS.map((entry) => [entry.group, entry.defaultEnabled])).toEqual(
      coreCatalogue.map((row) => [row.group, row.defaultEnabled]),
    );
    expect(ALL_GROUPS.flatMap((group) => group.algorithms)).toHaveLength(ALL_ALGORITHMS.length);
    expect(ALGORITHM_GROUPS.map((group) => group.id)).toEqual(['sha2', 'sha3', 'blake', 'legacy']);
    expect(CRC_ALGORITHMS.map((entry) => entry.label)).toEqual([
      'CRC1',
      'CRC8',
      'CRC16',
      'CRC24',
      'CRC32',
    ]);
    expect(NON_CRYPTOGRAPHIC_ALGORITHMS.map((entry) => entry.label)).toEqual(['XXH3-64']);
    expect(OTHER_ALGORITHMS.map((entry) => entry.label)).toEqual(
      expect.arrayContaining(['SHA3-224', 'BLAKE2b-256', 'XXH64', 'CRC32C', 'CRC (cksum)']),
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
    expect(HEX_LENGTH_CANDIDATES[64]?.slice(0, 4)).toEqual([
      'sha256',
      'blake3',
      'sha3256',
      'blake2s256',
    ]);
    for (const keys of Object.values(HEX_LENGTH_CANDIDATES)) {
      const ranks = keys.map((key) => coreCatalogue.find((row) => row.key === key)?.rank ?? -1);
      expect(ranks).toEqual([...ranks].sort((a, b) => a - b));
    }
  });

  it('selects twelve algorithms by default, none of the other tools', () => {
    const off = ALL_ALGORITHMS.filter((entry) => !DEFAULT_ALGORITHM_SELECTION[entry.key]);
    expect(off.filter((entry) => entry.group !== 'other').map((entry) => entry.label)).toEqual([
      'SHA3-256',
      'SHA3-512',
      'CRC1',
      'CRC8',
      'CRC16',
      'CRC24',
      'XXH3-64',
    ]);
    expect(off.filter((entry) => entry.group === 'other')).toEqual(OTHER_ALGORITHMS);
    expect(ALL_ALGORITHMS.length - off.length).toBe(12);
    expect(Object.keys(DEFAULT_ALGORITHM_SELECTION)).toEqual(CORE_CATALOGUE.map(([key]) => key));
    expect(ALGORITHMS_BY_KEY.crc32.label).toBe('CRC32');
  });
});

describe('the options a calculation sends', () => {
  it('keeps the nineteen keys of the File and Text pages, and adds another only while on', () => {
    const nineteen = pageOptions(DEFAULT_ALGORITHM_SELECTION);
    expect(Object.keys(nineteen)).toHaveLength(19);
    expect(nineteen).not.toHaveProperty('xxh64');
    expect(pageOptions({ ...DEFAULT_ALGORITHM_SELECTION, xxh64: true })).toMatchObject({
      xxh64: true,
      sha256: true,
    });
  });

  it('names every key for a run of chosen algorithms, on for the chosen only', () => {
    const options = selectionOf(['sha256', 'cksum']);
    expect(Object.keys(options)).toEqual([...ALGORITHM_KEYS]);
    expect(Object.entries(options).filter(([, on]) => on)).toEqual([
      ['sha256', true],
      ['cksum', true],
    ]);
  });
});
