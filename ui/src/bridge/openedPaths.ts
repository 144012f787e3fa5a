// The paths the program was asked to open: its command line, a later launch that handed them to
// this window, the file manager's "Open With", or two to compare (--compare). The core keeps them
// until they are taken; its "open-paths" event only says that some wait, so a page that was not
// listening yet loses none.

import { type PathKind, pathKindOf } from './filesCommands';
import { invoke, listenOpenPathsEvents } from './native';

export interface OpenedPath {
  /** In page form. */
  path: string;
  /** What the core found the path to name when it was taken; null for a word the page lacks. */
  kind: PathKind | null;
}

/** One request: the paths, and whether they were asked to be compared rather than opened. */
export interface OpenedRequest {
  paths: OpenedPath[];
  compare: boolean;
}

/** The waiting request (taking it empties the core's inbox), or null. */
export async function takeOpenedPaths(): Promise<OpenedRequest | null> {
  const answer = await invoke<unknown>('take_opened_paths', {});
  const { paths, compare } = (answer ?? {}) as { paths?: unknown; compare?: unknown };
  if (!Array.isArray(paths)) return null;
  const opened = paths.flatMap((item: unknown): OpenedPath[] => {
    const { path, kind } = (item ?? {}) as { path?: unknown; kind?: unknown };
    return typeof path === 'string' && path !== '' ? [{ path, kind: pathKindOf(kind) }] : [];
  });
  // A comparison is of two paths: one that lost a path is no comparison.
  const comparing = compare === true && opened.length === 2;
  return opened.length > 0 ? { paths: opened, compare: comparing } : null;
}

export function listenOpenedPaths(handler: () => void): () => void {
  return listenOpenPathsEvents(handler);
}
