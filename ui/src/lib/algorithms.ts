// The web document's table of the algorithms the core computes, built from the core's catalogue
// (catalogue.json, which a CTest test keeps equal to the core's rows): names, groups, defaults and
// digest lengths all come from there. Labels are the display names the core writes into each
// result's `type`: comparison and the missing-algorithm hints look results up by them.

import type { MessageKey } from '../i18n/locales/en';
import CORE_CATALOGUE from './catalogue.json';

/** Every key of the catalogue, in result order (its test checks it against catalogue.json). */
export const ALGORITHM_KEYS = [
  'sha224',
  'sha256',
  'sha384',
  'sha512',
  'sha3256',
  'sha3512',
  'blake2b512',
  'blake2s256',
  'blake3',
  'md4',
  'md5',
  'sha1',
  'ripemd160',
  'crc1',
  'crc8',
  'crc16',
  'crc24',
  'crc32',
  'xxh364',
  'sha3224',
  'sha3384',
  'sha512224',
  'sha512256',
  'blake2b160',
  'blake2b256',
  'blake2b384',
  'sm3',
  'xxh32',
  'xxh64',
  'xxh128',
  'crc32c',
  'cksum',
  'bsdsum',
  'sysvsum',
] as const;

export type AlgorithmKey = (typeof ALGORITHM_KEYS)[number];

/** Where the settings offer an algorithm, as the core's catalogue groups them. */
export type AlgorithmGroupId = 'sha2' | 'sha3' | 'blake' | 'legacy' | 'crc' | 'fast' | 'other';

export interface AlgorithmEntry {
  readonly key: AlgorithmKey;
  readonly label: string;
  readonly group: AlgorithmGroupId;
  readonly defaultEnabled: boolean;
}

export type AlgorithmGroup =
  | {
      readonly id: AlgorithmGroupId;
      readonly label: string;
      readonly labelKey?: undefined;
      readonly algorithms: readonly AlgorithmEntry[];
    }
  | {
      readonly id: AlgorithmGroupId;
      readonly label?: undefined;
      readonly labelKey: MessageKey;
      readonly algorithms: readonly AlgorithmEntry[];
    };

/** One boolean per algorithm key. */
export type AlgorithmSelection = Record<AlgorithmKey, boolean>;

// The names of the groups, in the order the pages show them; the rows come from the catalogue.
const GROUP_NAMES: readonly (
  | { id: AlgorithmGroupId; label: string }
  | { id: AlgorithmGroupId; labelKey: MessageKey }
)[] = [
  { id: 'sha2', label: 'SHA-2' },
  { id: 'sha3', label: 'SHA-3' },
  { id: 'blake', label: 'BLAKE' },
  { id: 'legacy', labelKey: 'legacy' },
  { id: 'crc', labelKey: 'cyclicRedundancyCheck' },
  { id: 'fast', labelKey: 'nonCryptographic' },
  { id: 'other', labelKey: 'otherAlgorithms' },
];

const KEYS: ReadonlySet<string> = new Set(ALGORITHM_KEYS);

export function isAlgorithmKey(key: string): key is AlgorithmKey {
  return KEYS.has(key);
}

function isGroupId(id: string): id is AlgorithmGroupId {
  return GROUP_NAMES.some((group) => group.id === id);
}

/** Every algorithm in the core's result order. */
export const ALL_ALGORITHMS: readonly AlgorithmEntry[] = CORE_CATALOGUE.flatMap((row) =>
  isAlgorithmKey(row.key) && isGroupId(row.group)
    ? [
        {
          key: row.key,
          label: row.displayName,
          group: row.group,
          defaultEnabled: row.defaultEnabled,
        },
      ]
    : [],
);

/** Every group with its rows, in the order the pages show them. */
export const ALL_GROUPS: readonly AlgorithmGroup[] = GROUP_NAMES.map((name) => ({
  ...name,
  algorithms: ALL_ALGORITHMS.filter((entry) => entry.group === name.id),
}));

function groupsOf(ids: readonly AlgorithmGroupId[]): readonly AlgorithmGroup[] {
  return ALL_GROUPS.filter((group) => ids.includes(group.id));
}

function entriesOf(id: AlgorithmGroupId): readonly AlgorithmEntry[] {
  return ALL_ALGORITHMS.filter((entry) => entry.group === id);
}

/** The cryptographic hashes the File and Text pages offer, group by group. */
export const ALGORITHM_GROUPS: readonly AlgorithmGroup[] = groupsOf([
  'sha2',
  'sha3',
  'blake',
  'legacy',
]);

export const CRC_ALGORITHMS: readonly AlgorithmEntry[] = entriesOf('crc');

export const NON_CRYPTOGRAPHIC_ALGORITHMS: readonly AlgorithmEntry[] = entriesOf('fast');

/**
 * What the common checksum-list writers write besides: off by default, offered for lists on the
 * Many files page and in their own group in Settings.
 */
export const OTHER_ALGORITHMS: readonly AlgorithmEntry[] = entriesOf('other');

export const DEFAULT_ALGORITHM_SELECTION: Readonly<AlgorithmSelection> = Object.fromEntries(
  ALL_ALGORITHMS.map((entry) => [entry.key, entry.defaultEnabled]),
) as AlgorithmSelection;

export const ALGORITHMS_BY_KEY: Readonly<Record<AlgorithmKey, AlgorithmEntry>> = Object.fromEntries(
  ALL_ALGORITHMS.map((entry) => [entry.key, entry]),
) as Record<AlgorithmKey, AlgorithmEntry>;

/**
 * The options a File or Text calculation sends: every key of the groups those pages always
 * offered, and an algorithm of the other group only while it is on, so that the request of someone
 * who never turns one on stays what it always was.
 */
export function pageOptions(selection: Readonly<AlgorithmSelection>): Partial<AlgorithmSelection> {
  return Object.fromEntries(
    ALL_ALGORITHMS.filter((entry) => entry.group !== 'other' || selection[entry.key]).map(
      (entry) => [entry.key, selection[entry.key]],
    ),
  );
}

/** Every key, on for those in `keys`: the options of a run that computes exactly those. */
export function selectionOf(keys: readonly AlgorithmKey[]): AlgorithmSelection {
  return Object.fromEntries(
    ALL_ALGORITHMS.map((entry) => [entry.key, keys.includes(entry.key)]),
  ) as AlgorithmSelection;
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
