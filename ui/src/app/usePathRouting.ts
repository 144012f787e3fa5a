// Routes paths to their page (pathRouting decides which) and starts the work there: a drop, and
// the paths the program was asked to open, take this one road. What a single path names is the
// core's word, never guessed from its name: opened paths come with it, a drop asks for it. The
// newest request wins over a slower answer for an earlier one, whichever kind each was.

import { useCallback, useEffect, useRef } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { classifyPaths, type PathKind } from '../bridge/filesCommands';
import { useFiles, useFilesActions } from '../state/files';
import { useHashActions, useHashFile } from '../state/hash';
import { useTakeFile } from '../state/useTakeFile';
import { useVerifyActions } from '../state/verify';
import { type PathsPage, pageForPaths } from './pathRouting';
import { pageAt, pageRow } from './routes';

/**
 * Who brought the paths. Both start the work on the many-files and checksum lists' pages; on the
 * File page an opened file is calculated, while a dropped one is taken as a chosen one is (it
 * calculates at once only when the user asked for that in Settings).
 */
export type PathsOrigin = 'drop' | 'open';

/** `kinds`, one per path, when the core already said what the paths name. */
export type RoutePaths = (
  paths: readonly string[],
  origin: PathsOrigin,
  kinds?: readonly (PathKind | null)[],
) => void;

/**
 * The window's one router of paths. It reads the stores' state, so the component that calls it
 * re-renders with them: call it in a small one, never in the frame of the window.
 */
export function usePathRouting(): RoutePaths {
  const { setFilePath } = useHashActions();
  const { runFileCalculation } = useHashFile();
  const { setFilesSelection } = useFilesActions();
  const { runFilesCalculation } = useFiles();
  const { verifyList } = useVerifyActions();
  const takeFile = useTakeFile();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const live = {
    setFilePath,
    runFileCalculation,
    setFilesSelection,
    runFilesCalculation,
    verifyList,
    takeFile,
    navigate,
    pathname,
  };
  const latest = useRef(live);
  useEffect(() => {
    latest.current = live;
  });
  const lastRequest = useRef(0);

  return useCallback<RoutePaths>((paths, origin, kinds) => {
    const first = paths[0];
    if (first === undefined) return;
    const request = ++lastRequest.current;
    const go = (page: PathsPage) => {
      if (request !== lastRequest.current) return;
      const current = latest.current;
      if (page === 'files') current.setFilesSelection(paths);
      else if (page === 'verify') current.verifyList(first);
      else if (origin === 'drop') current.takeFile(first);
      else current.setFilePath(first);
      if (pageAt(current.pathname) !== page) current.navigate(pageRow(page).path);
      // The runs read the paths just set, not those of the last render.
      if (page === 'files') void current.runFilesCalculation();
      else if (page === 'file' && origin === 'open') void current.runFileCalculation();
    };
    if (paths.length > 1 || kinds !== undefined) {
      go(pageForPaths(paths.length, kinds?.[0] ?? null));
      return;
    }
    classifyPaths(paths).then(
      ([kind = null]) => go(pageForPaths(1, kind)),
      // A path the core cannot describe goes where it always went; the File page says why.
      () => go(pageForPaths(1, null)),
    );
  }, []);
}
