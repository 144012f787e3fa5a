// The one decision of which page paths open on, for a drop and for paths the program was asked
// to open (its command line, a later launch, the file manager's "Open With") alike, and for two
// paths asked to be compared.

import type { PathKind } from '../bridge/filesCommands';
import type { PageId } from './routes';

export type PathsPage = Extract<PageId, 'file' | 'files' | 'verify' | 'compare'>;

/** What paths are for besides opening: the comparison of the first two. */
export type PathsPurpose = 'compare';

/**
 * Paths to compare go to the Compare page whatever they are. Otherwise several items, or a folder,
 * go to the many-files page; a checksum list to the checksum lists' page; anything else to the
 * File page. `kind` is what the core said the single path names (null when it could not say): a
 * missing, unreadable or special path goes to the File page too, which then tells why it cannot be
 * hashed.
 */
export function pageForPaths(
  count: number,
  kind: PathKind | null,
  purpose?: PathsPurpose,
): PathsPage {
  if (purpose === 'compare') return 'compare';
  if (count > 1 || kind === 'folder') return 'files';
  return kind === 'checksumList' ? 'verify' : 'file';
}
