// Which checksum-list formats each algorithm can be saved in, and the names such lists
// conventionally have. The core writes the lists (save_checksum_file); these rules only decide
// what the save menu offers and proposes.

import type { ChecksumFormat } from '../bridge/filesCommands';
import type { AlgorithmKey } from './algorithms';

/** The names the usual tools' users expect; the rest follow the same pattern. */
const LIST_NAMES: Partial<Record<AlgorithmKey, string>> = {
  sha224: 'SHA224SUMS',
  sha256: 'SHA256SUMS',
  sha384: 'SHA384SUMS',
  sha512: 'SHA512SUMS',
  sha3256: 'SHA3-256SUMS',
  sha3512: 'SHA3-512SUMS',
  blake2b512: 'B2SUMS',
  blake2s256: 'BLAKE2S256SUMS',
  blake3: 'B3SUMS',
  md4: 'MD4SUMS',
  md5: 'MD5SUMS',
  sha1: 'SHA1SUMS',
  ripemd160: 'RMD160SUMS',
  crc32: 'CRC32SUMS',
};

/** The algorithms a BSD tag line can name (the tags the core writes). */
const BSD_TAGGED: ReadonlySet<AlgorithmKey> = new Set<AlgorithmKey>([
  'sha224',
  'sha256',
  'sha384',
  'sha512',
  'sha3256',
  'sha3512',
  'blake2b512',
  'blake2s256',
  'md4',
  'md5',
  'sha1',
  'ripemd160',
  'crc32',
]);

/** The formats a list of this algorithm can be saved in, in menu order. */
export function checksumFormatsFor(key: AlgorithmKey): ChecksumFormat[] {
  const formats: ChecksumFormat[] = ['gnu'];
  if (BSD_TAGGED.has(key)) formats.push('bsd');
  if (key === 'crc32') formats.push('sfv');
  return formats;
}

/** The last component of a shown path, or '' for the root folder. */
function lastComponent(path: string): string {
  const trimmed = path.replace(/\/+$/, '');
  return trimmed.slice(trimmed.lastIndexOf('/') + 1);
}

/**
 * The proposed file name: SHA256SUMS and its siblings for the GNU and BSD formats, the folder's
 * name with .sfv for SFV.
 */
export function proposedChecksumName(
  format: ChecksumFormat,
  key: AlgorithmKey,
  shownRoot: string,
): string {
  if (format === 'sfv') {
    return `${lastComponent(shownRoot) || 'checksums'}.sfv`;
  }
  return LIST_NAMES[key] ?? `${key.toUpperCase()}SUMS`;
}
