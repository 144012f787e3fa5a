// Where a drop goes: exactly one regular file to the File page, as always, unless it reads as a
// checksum list (by its name and its content), which goes to the Verify page and is checked at
// once; several items or a folder to the many-files page. What a single path names is asked of
// the core, never guessed from its name. The newest drop wins over a slower answer for an earlier
// one.

import { useCallback, useEffect, useRef } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { classifyPaths } from '../bridge/filesCommands';
import { isChecksumList } from '../bridge/verifyCommands';
import { useFilesActions } from '../state/files';
import { useHashActions } from '../state/hash';
import { useVerifyActions } from '../state/verify';

export function useDropRouting(): (paths: string[]) => void {
  const { setFilePath } = useHashActions();
  const { setFilesSelection } = useFilesActions();
  const { verifyList } = useVerifyActions();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const latest = useRef({ pathname, navigate });
  useEffect(() => {
    latest.current = { pathname, navigate };
  });
  const lastDrop = useRef(0);

  return useCallback(
    (paths: string[]) => {
      const first = paths[0];
      if (first === undefined) return;
      const drop = ++lastDrop.current;
      const go = (target: string) => {
        const current = latest.current.pathname;
        const there = current === target || (target === '/file' && current === '/');
        if (!there) latest.current.navigate(target);
      };
      const toFilePage = () => {
        setFilePath(first);
        go('/file');
      };
      const toFilesPage = () => {
        setFilesSelection(paths);
        go('/files');
      };
      const toVerifyPage = () => {
        verifyList(first);
        go('/verify');
      };
      if (paths.length > 1) {
        toFilesPage();
        return;
      }
      const fileOrList = () =>
        isChecksumList(first).then(
          (isList) => {
            if (drop !== lastDrop.current) return;
            if (isList) toVerifyPage();
            else toFilePage();
          },
          () => {
            if (drop === lastDrop.current) toFilePage();
          },
        );
      // A path the core cannot describe goes where it always went; the File page says why.
      classifyPaths(paths).then(
        ([kind]) => {
          if (drop !== lastDrop.current) return;
          if (kind === 'folder') toFilesPage();
          else if (kind === 'file') void fileOrList();
          else toFilePage();
        },
        () => {
          if (drop === lastDrop.current) toFilePage();
        },
      );
    },
    [setFilePath, setFilesSelection, verifyList],
  );
}
