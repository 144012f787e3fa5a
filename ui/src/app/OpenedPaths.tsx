import { useEffect, useRef } from 'react';
import { listenOpenedPaths, takeOpenedPaths } from '../bridge/openedPaths';
import { useFiles } from '../state/files';
import { useHashFile } from '../state/hash';
import type { RoutePaths } from './usePathRouting';

export interface OpenedPathsProps {
  /** The window's one router of paths, shared with drops so the newest request wins. */
  route: RoutePaths;
}

/**
 * Opens what the program was asked to open on its page and starts the work there: the File
 * page's calculation for one file, the many-files run for several items or a folder. Takes the
 * waiting paths once it listens and again at each word of the core that more wait. Renders
 * nothing.
 */
export function OpenedPaths({ route }: OpenedPathsProps) {
  const { runFileCalculation } = useHashFile();
  const { runFilesCalculation } = useFiles();
  const latest = useRef({ route, runFileCalculation, runFilesCalculation });
  useEffect(() => {
    latest.current = { route, runFileCalculation, runFilesCalculation };
  });

  useEffect(() => {
    // Taken paths are gone from the core, so an answer is routed even when it arrives after
    // this component was torn down (its router lives as long as the window's layout).
    const take = () => {
      takeOpenedPaths().then(
        (paths) => {
          if (paths === null) return;
          const current = latest.current;
          current.route(paths, {
            file: () => void current.runFileCalculation(),
            files: () => void current.runFilesCalculation(),
          });
        },
        () => {},
      );
    };
    const stop = listenOpenedPaths(take);
    take();
    return stop;
  }, []);

  return null;
}
