// The paths the program was asked to open: its command line, a later launch that handed them to
// this window, the file manager's "Open With". The core keeps them until they are taken; its
// "open-paths" event only says that some wait, so a page that was not listening yet loses none.

import { invoke, listenOpenPathsEvents } from './native';

/** The waiting paths in page form (taking them empties the core's inbox), or null for none. */
export async function takeOpenedPaths(): Promise<string[] | null> {
  const answer = await invoke<unknown>('take_opened_paths', {});
  const paths = (answer as { paths?: unknown } | null)?.paths;
  if (!Array.isArray(paths)) return null;
  const named = paths.filter((path): path is string => typeof path === 'string' && path !== '');
  return named.length > 0 ? named : null;
}

export function listenOpenedPaths(handler: () => void): () => void {
  return listenOpenPathsEvents(handler);
}
