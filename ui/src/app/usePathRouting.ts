// Routes paths to their page (pathRouting decides which): a drop, and the paths the program was
// asked to open. What a single path names is asked of the core, never guessed from its name.
// The newest request wins over a slower answer for an earlier one, whichever kind each was.

import { useCallback, useEffect, useRef } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { classifyPaths, type PathKind } from '../bridge/filesCommands';
import { useFilesActions } from '../state/files';
import { useHashActions } from '../state/hash';
import { useVerifyActions } from '../state/verify';
import { type PathsPage, pageForPaths, readsAsChecksumList } from './pathRouting';

/** What to do once the paths are chosen on their page: a drop only chooses, an open starts. */
export type AfterRouting = Partial<Record<PathsPage, () => void>>;

export type RoutePaths = (paths: readonly string[], after?: AfterRouting) => void;

const ROUTES: Record<PathsPage, string> = { file: '/file', files: '/files', verify: '/verify' };

export function usePathRouting(): RoutePaths {
  const { setFilePath } = useHashActions();
  const { setFilesSelection } = useFilesActions();
  const { verifyList } = useVerifyActions();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const latest = useRef({ pathname, navigate });
  useEffect(() => {
    latest.current = { pathname, navigate };
  });
  const lastRequest = useRef(0);

  return useCallback(
    (paths: readonly string[], after: AfterRouting = {}) => {
      const first = paths[0];
      if (first === undefined) return;
      const request = ++lastRequest.current;
      const go = (page: PathsPage) => {
        if (request !== lastRequest.current) return;
        // A checksum list is checked at once, whoever brought it.
        if (page === 'files') setFilesSelection(paths);
        else if (page === 'verify') verifyList(first);
        else setFilePath(first);
        const target = ROUTES[page];
        const current = latest.current.pathname;
        const there = current === target || (target === '/file' && current === '/');
        if (!there) latest.current.navigate(target);
        after[page]?.();
      };
      if (paths.length > 1) {
        go(pageForPaths(paths.length, null, false));
        return;
      }
      const settle = async (): Promise<PathsPage> => {
        let kind: PathKind | null = null;
        try {
          [kind = null] = await classifyPaths(paths);
        } catch {
          // A path the core cannot describe goes where it always went; the File page says why.
          return pageForPaths(1, null, false);
        }
        const checksumList =
          kind === 'file' ? await readsAsChecksumList(first).catch(() => false) : false;
        return pageForPaths(1, kind, checksumList);
      };
      settle().then(go);
    },
    [setFilePath, setFilesSelection, verifyList],
  );
}
