// The paths the program was asked to open: its command line, a later launch that handed them to
// this window, the file manager's "Open With". The core keeps them until they are taken; its
// "open-paths" event only says that some wait, so a page that was not listening yet loses none.

import { type PathKind, pathKindOf } from './filesCommands';
import { invoke, listenOpenPathsEvents } from './native';

export interface OpenedPath {
  /** In page form. */
  path: string;
  /** What the core found the path to name when it was taken; null for a word the page lacks. */
  kind: PathKind | null;
}

/** The waiting paths with what each names (taking them empties the core's inbox), or null. */
export async function takeOpenedPaths(): Promise<OpenedPath[] | null> {
  const answer = await invoke<unknown>('take_opened_paths', {});
  const paths = (answer as { paths?: unknown } | null)?.paths;
  if (!Array.isArray(paths)) return null;
  const opened = paths.flatMap((item: unknown): OpenedPath[] => {
    const { path, kind } = (item ?? {}) as { path?: unknown; kind?: unknown };
    return typeof path === 'string' && path !== '' ? [{ path, kind: pathKindOf(kind) }] : [];
  });
  return opened.length > 0 ? opened : null;
}

export function listenOpenedPaths(handler: () => void): () => void {
  return listenOpenPathsEvents(handler);
}
