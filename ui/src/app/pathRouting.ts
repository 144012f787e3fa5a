// The one decision of which page paths open on, for a drop and for paths the program was asked
// to open (its command line, a later launch, the file manager's "Open With") alike.

import type { PathKind } from '../bridge/filesCommands';
import { isChecksumList } from '../bridge/verifyCommands';

export type PathsPage = 'file' | 'files' | 'verify';

/**
 * Several items, or a folder, go to the many-files page; one regular file to the File page, or
 * to the checksum lists' page when it reads as one. `kind` is what the core said the single
 * path names (null when it could not say: the File page then tells why it cannot be hashed).
 */
export function pageForPaths(
  count: number,
  kind: PathKind | null,
  checksumList: boolean,
): PathsPage {
  if (count > 1 || kind === 'folder') return 'files';
  return kind === 'file' && checksumList ? 'verify' : 'file';
}

/**
 * Whether one regular file reads as a checksum list (SHA256SUMS, *.md5, *.sfv, ...): the core
 * tells by its name and its first bytes, never by its name alone.
 */
export function readsAsChecksumList(path: string): Promise<boolean> {
  return isChecksumList(path);
}
