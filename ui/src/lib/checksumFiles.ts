// Which checksum-list formats each algorithm can be saved in, and the names such lists
// conventionally have, as the core's catalogue says. The core writes the lists
// (save_checksum_file); these rules only decide what the save menu offers and proposes.

import type { ChecksumFormat } from '../bridge/filesCommands';
import type { AlgorithmKey } from './algorithms';
import CORE_CATALOGUE from './catalogue.json';

/** How the core's catalogue says lists name each algorithm. */
type ListNaming = (typeof CORE_CATALOGUE)[number];

// The catalogue holds every key (algorithms.test.ts checks it against the page's table).
const NAMING = Object.fromEntries(CORE_CATALOGUE.map((row) => [row.key, row])) as Readonly<
  Record<AlgorithmKey, ListNaming>
>;

/** The formats a list of this algorithm can be saved in, in menu order. */
export function checksumFormatsFor(key: AlgorithmKey): ChecksumFormat[] {
  if (NAMING[key].decimalLines) return ['cksum'];
  const formats: ChecksumFormat[] = ['gnu'];
  if (NAMING[key].bsdTag !== null) formats.push('bsd');
  if (NAMING[key].sfv) formats.push('sfv');
  return formats;
}

/** The last component of a shown path, or '' for the root folder. */
function lastComponent(path: string): string {
  const trimmed = path.replace(/\/+$/, '');
  return trimmed.slice(trimmed.lastIndexOf('/') + 1);
}

/**
 * The proposed file name: SHA256SUMS and its siblings for the GNU, BSD and cksum formats, the
 * folder's name with .sfv for SFV.
 */
export function proposedChecksumName(
  format: ChecksumFormat,
  key: AlgorithmKey,
  shownRoot: string,
): string {
  if (format === 'sfv') {
    return `${lastComponent(shownRoot) || 'checksums'}.sfv`;
  }
  return NAMING[key].listName;
}
