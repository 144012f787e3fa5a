import { useEffect, useRef } from 'react';
import { listenOpenedPaths, takeOpenedPaths } from '../bridge/openedPaths';
import type { RoutePaths } from './usePathRouting';

export interface OpenedPathsProps {
  /** The window's one router of paths, shared with drops so the newest request wins. */
  route: RoutePaths;
}

/**
 * Opens what the program was asked to open on its page, where the router starts the work, or
 * compares the two paths it was asked to compare. Takes the waiting paths once it listens and again
 * at each word of the core that more wait. Renders nothing.
 */
export function OpenedPaths({ route }: OpenedPathsProps) {
  const latest = useRef(route);
  useEffect(() => {
    latest.current = route;
  });

  useEffect(() => {
    // One take at a time: the core examines the paths before it answers, so a later take could
    // otherwise answer first and an older launch's paths win over a newer one's. Taken paths are
    // gone from the core, so an answer is routed even when it arrives after this component was
    // torn down (its router lives as long as the window's layout).
    let taking = Promise.resolve();
    const take = () => {
      taking = taking
        .then(takeOpenedPaths)
        .then((opened) => {
          if (opened === null) return;
          latest.current(
            opened.paths.map(({ path }) => path),
            'open',
            opened.paths.map(({ kind }) => kind),
            opened.compare ? 'compare' : undefined,
          );
        })
        .catch(() => {});
    };
    const stop = listenOpenedPaths(take);
    take();
    return stop;
  }, []);

  return null;
}
