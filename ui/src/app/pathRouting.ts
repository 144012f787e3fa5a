// The one decision of which page paths open on, for a drop and for paths the program was asked
// to open (its command line, a later launch, the file manager's "Open With") alike.

import type { PathKind } from '../bridge/filesCommands';

export type PathsPage = 'file' | 'files';

// Where a file that reads as a checksum list opens. It is the Verify page's to check; until
// that page is here, the File page hashes the list like any other file.
const CHECKSUM_LIST_PAGE: PathsPage = 'file';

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
  return kind === 'file' && checksumList ? CHECKSUM_LIST_PAGE : 'file';
}

/**
 * The checksum-list hook: whether one regular file reads as a checksum list (SHA256SUMS, *.md5,
 * *.sfv, ...). The Verify page's classifier answers here; without it, no file does.
 */
export async function readsAsChecksumList(_path: string): Promise<boolean> {
  return false;
}
