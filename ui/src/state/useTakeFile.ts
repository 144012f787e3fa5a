import { useCallback } from 'react';
import { useHashActions, useHashFile } from './hash';
import { useSettings } from './settings';

/**
 * Takes a file the user picked or dropped: shows it on the file page and, when the user asked
 * for it in Settings, starts the calculation at once.
 */
export function useTakeFile(): (path: string) => void {
  const { setFilePath } = useHashActions();
  const { runFileCalculation } = useHashFile();
  const { autoCalculate } = useSettings();
  return useCallback(
    (path: string) => {
      setFilePath(path);
      // The run reads the path just set, not the one of the last render.
      if (autoCalculate) void runFileCalculation();
    },
    [setFilePath, runFileCalculation, autoCalculate],
  );
}
