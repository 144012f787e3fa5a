// The web document's own table of the nineteen algorithms the core computes. Labels must stay
// identical to the display names the core writes into each result's `type`: comparison and the
// missing-algorithm hints look results up by them.

import type { MessageKey } from '../i18n/locales/en';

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

/**
 * Digest length in hexadecimal digits, as the core formats it, to the algorithms producing it.
 * The order within a list is the order in which hints name the candidates. CRC1 (an additive
 * checksum) is written with two digits, like CRC8.
 */
export const HEX_LENGTH_CANDIDATES: Readonly<Record<number, readonly AlgorithmKey[]>> = {
  2: ['crc1', 'crc8'],
  4: ['crc16'],
  6: ['crc24'],
  8: ['crc32'],
  16: ['xxh364'],
  32: ['md4', 'md5'],
  40: ['sha1', 'ripemd160'],
  56: ['sha224'],
  64: ['sha256', 'sha3256', 'blake2s256', 'blake3'],
  96: ['sha384'],
  128: ['sha512', 'sha3512', 'blake2b512'],
};

export function isAlgorithmKey(key: string): key is AlgorithmKey {
  return Object.hasOwn(ALGORITHMS_BY_KEY, key);
}
