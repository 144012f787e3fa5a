// Routes paths to their page (pathRouting decides which) and starts the work there: a drop, and
// the paths the program was asked to open or to compare, take this one road. What a single path
// names is the core's word, never guessed from its name: opened paths come with it, a drop asks for
// it. A drop on the Compare page is for comparing. The newest request wins over a slower answer for
// an earlier one, whichever kind each was.

import { useCallback, useEffect, useRef } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { classifyPaths, type PathKind } from '../bridge/filesCommands';
import { useCompare, useCompareActions } from '../state/compare';
import { useFiles, useFilesActions } from '../state/files';
import { useHashActions, useHashFile } from '../state/hash';
import { useTakeFile } from '../state/useTakeFile';
import { useVerifyActions } from '../state/verify';
import { type PathsPage, type PathsPurpose, pageForPaths } from './pathRouting';
import { pageAt, pageRow } from './routes';

/**
 * Who brought the paths. Both start the work on the many-files and checksum lists' pages; on the
 * File page an opened file is calculated, while a dropped one is taken as a chosen one is (it
 * calculates at once only when the user asked for that in Settings).
 */
export type PathsOrigin = 'drop' | 'open';

/**
 * `kinds`, one per path, when the core already said what the paths name; `purpose` when they are
 * to be compared rather than opened.
 */
export type RoutePaths = (
  paths: readonly string[],
  origin: PathsOrigin,
  kinds?: readonly (PathKind | null)[],
  purpose?: PathsPurpose,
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
  const { setCompareSide, compareNow } = useCompareActions();
  const { compare } = useCompare();
  const takeFile = useTakeFile();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const live = {
    setFilePath,
    runFileCalculation,
    setFilesSelection,
    runFilesCalculation,
    verifyList,
    setCompareSide,
    compareNow,
    compared: { left: compare.left, right: compare.right },
    takeFile,
    navigate,
    pathname,
  };
  const latest = useRef(live);
  useEffect(() => {
    latest.current = live;
  });
  const lastRequest = useRef(0);

  return useCallback<RoutePaths>((paths, origin, kinds, purpose) => {
    const first = paths[0];
    if (first === undefined) return;
    const request = ++lastRequest.current;
    if (
      purpose === 'compare' ||
      (origin === 'drop' && pageAt(latest.current.pathname) === 'compare')
    ) {
      compareTheseOf(latest.current, paths);
      return;
    }
    const go = (page: PathsPage) => {
      if (request !== lastRequest.current) return;
      const current = latest.current;
      if (page === 'compare') return; // compared above, without asking what the paths name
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

interface CompareRoute {
  setCompareSide: (side: 'left' | 'right', path: string | null) => void;
  compareNow: (left: string, right: string) => void;
  compared: { left: string | null; right: string | null };
  navigate: (path: string) => void;
  pathname: string;
}

/**
 * Two paths or more: the first two are compared at once. One path takes the side still empty (the
 * left one first; the right one when both are chosen), and the comparison starts once both are.
 */
function compareTheseOf(current: CompareRoute, paths: readonly string[]): void {
  const [first, second] = paths;
  if (first === undefined) return;
  if (pageAt(current.pathname) !== 'compare') current.navigate(pageRow('compare').path);
  if (second !== undefined) {
    current.compareNow(first, second);
    return;
  }
  const { left, right } = current.compared;
  if (left === null) {
    if (right === null) current.setCompareSide('left', first);
    else current.compareNow(first, right);
  } else {
    current.compareNow(left, first);
  }
}
