// The web document's own table of the nineteen algorithms the core computes. Labels must stay
// identical to the display names the core writes into each result's `type`: comparison and the
// missing-algorithm hints look results up by them.

import type { MessageKey } from '../i18n/locales/en';
import CORE_CATALOGUE from './catalogue.json';

export type AlgorithmKey =
  | 'sha224'
  | 'sha256'
  | 'sha384'
  | 'sha512'
  | 'sha3256'
  | 'sha3512'
  | 'blake2b512'
  | 'blake2s256'
  | 'blake3'
  | 'md4'
  | 'md5'
  | 'sha1'
  | 'ripemd160'
  | 'crc1'
  | 'crc8'
  | 'crc16'
  | 'crc24'
  | 'crc32'
  | 'xxh364';

export interface AlgorithmEntry {
  readonly key: AlgorithmKey;
  readonly label: string;
  readonly defaultEnabled: boolean;
}

export type AlgorithmGroup =
  | {
      readonly id: string;
      readonly label: string;
      readonly labelKey?: undefined;
      readonly algorithms: readonly AlgorithmEntry[];
    }
  | {
      readonly id: string;
      readonly label?: undefined;
      readonly labelKey: MessageKey;
      readonly algorithms: readonly AlgorithmEntry[];
    };

/** One boolean per algorithm key; sent whole as the `options` of every calculation. */
export type AlgorithmSelection = Record<AlgorithmKey, boolean>;

export const ALGORITHM_GROUPS: readonly AlgorithmGroup[] = [
  {
    id: 'sha2',
    label: 'SHA-2',
    algorithms: [
      { key: 'sha224', label: 'SHA-224', defaultEnabled: true },
      { key: 'sha256', label: 'SHA-256', defaultEnabled: true },
      { key: 'sha384', label: 'SHA-384', defaultEnabled: true },
      { key: 'sha512', label: 'SHA-512', defaultEnabled: true },
    ],
  },
  {
    id: 'sha3',
    label: 'SHA-3',
    algorithms: [
      { key: 'sha3256', label: 'SHA3-256', defaultEnabled: false },
      { key: 'sha3512', label: 'SHA3-512', defaultEnabled: false },
    ],
  },
  {
    id: 'blake',
    label: 'BLAKE',
    algorithms: [
      { key: 'blake2b512', label: 'BLAKE2b-512', defaultEnabled: true },
      { key: 'blake2s256', label: 'BLAKE2s-256', defaultEnabled: true },
      { key: 'blake3', label: 'BLAKE3', defaultEnabled: true },
    ],
  },
  {
    id: 'legacy',
    labelKey: 'legacy',
    algorithms: [
      { key: 'md4', label: 'MD4', defaultEnabled: true },
      { key: 'md5', label: 'MD5', defaultEnabled: true },
      { key: 'sha1', label: 'SHA-1', defaultEnabled: true },
      { key: 'ripemd160', label: 'RIPEMD-160', defaultEnabled: true },
    ],
  },
];

export const CRC_ALGORITHMS: readonly AlgorithmEntry[] = [
  { key: 'crc1', label: 'CRC1', defaultEnabled: false },
  { key: 'crc8', label: 'CRC8', defaultEnabled: false },
  { key: 'crc16', label: 'CRC16', defaultEnabled: false },
  { key: 'crc24', label: 'CRC24', defaultEnabled: false },
  { key: 'crc32', label: 'CRC32', defaultEnabled: true },
];

export const NON_CRYPTOGRAPHIC_ALGORITHMS: readonly AlgorithmEntry[] = [
  { key: 'xxh364', label: 'XXH3-64', defaultEnabled: false },
];

export const ALL_ALGORITHMS: readonly AlgorithmEntry[] = [
  ...ALGORITHM_GROUPS.flatMap((group) => group.algorithms),
  ...CRC_ALGORITHMS,
  ...NON_CRYPTOGRAPHIC_ALGORITHMS,
];

export const DEFAULT_ALGORITHM_SELECTION: Readonly<AlgorithmSelection> = Object.fromEntries(
  ALL_ALGORITHMS.map((entry) => [entry.key, entry.defaultEnabled]),
) as AlgorithmSelection;

export const ALGORITHMS_BY_KEY: Readonly<Record<AlgorithmKey, AlgorithmEntry>> = Object.fromEntries(
  ALL_ALGORITHMS.map((entry) => [entry.key, entry]),
) as Record<AlgorithmKey, AlgorithmEntry>;

export function isAlgorithmKey(key: string): key is AlgorithmKey {
  return Object.hasOwn(ALGORITHMS_BY_KEY, key);
}

/**
 * Digest length in hexadecimal digits, as the core formats it, to the algorithms producing it.
 * Within a list the algorithms follow the core's rank (the most published first), which is the
 * order hints name the candidates in and the order a checksum list's digests are tried in. CRC1
 * (an additive checksum) is written with two digits, like CRC8.
 */
export const HEX_LENGTH_CANDIDATES: Readonly<Record<number, readonly AlgorithmKey[]>> = [
  ...CORE_CATALOGUE,
]
  .sort((a, b) => a.rank - b.rank)
  .reduce<Record<number, AlgorithmKey[]>>((lengths, row) => {
    if (isAlgorithmKey(row.key)) {
      lengths[row.hexDigits] = [...(lengths[row.hexDigits] ?? []), row.key];
    }
    return lengths;
  }, {});
