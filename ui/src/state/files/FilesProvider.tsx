// Owns the many-files calculation: the chosen items, the streamed rows, and what the run's answer
// says (useStreamedRun decides which answer and rows still count, and passes progress on). It sits
// above the router like HashProvider, so a run and its rows survive a change of page. The
// algorithm selection is HashProvider's, shared by every page.

import { type ReactNode, useMemo, useRef, useState } from 'react';
import {
  calculateFilesHash,
  cancelFilesHash,
  type FilesProgress,
} from '../../bridge/filesCommands';
import { useHashAlgorithms } from '../hash';
import { useStreamedRun } from '../run';
import { tableRun } from '../table';
import {
  type FilesActions,
  FilesActionsContext,
  FilesContext,
  type FilesDetails,
  FilesProgressContext,
  type FilesValue,
  INITIAL_FILES_DETAILS,
} from './contexts';
import { FilesTable } from './filesTable';

export function FilesProvider({ children }: { children: ReactNode }) {
  const { algorithms } = useHashAlgorithms();
  const [details, setDetails] = useState<FilesDetails>(INITIAL_FILES_DETAILS);
  const [table] = useState(() => new FilesTable());
  const { run, status, progress } = useStreamedRun<FilesProgress>(cancelFilesHash);
  // Read by the operations so they can stay stable and see a selection made in the same handler.
  const live = useRef({ algorithms, selection: INITIAL_FILES_DETAILS.selection as string[] });
  live.current.algorithms = algorithms;

  const operations = useMemo(() => {
    const actions: FilesActions = {
      setFilesSelection: (paths) => {
        run.abandon();
        live.current.selection = [...paths];
        table.reset();
        setDetails({ selection: [...paths], summary: null });
      },
      clearFiles: () => {
        run.abandon();
        live.current.selection = [];
        table.reset();
        setDetails(INITIAL_FILES_DETAILS);
      },
      cancelFilesCalculation: run.cancel,
      setFilesError: run.setError,
    };

    const runFilesCalculation = async (): Promise<void> => {
      const { selection, algorithms: options } = live.current;
      if (selection.length === 0 || !Object.values(options).some(Boolean)) return;
      await run.start(
        tableRun(table, {
          totalsKnown: false,
          onStart: () => setDetails((current) => ({ ...current, summary: null })),
          call: (id, onProgress, onResult) =>
            calculateFilesHash(selection, options, onProgress, onResult, id),
          onAnswer: (_answer, summary) => setDetails((current) => ({ ...current, summary })),
        }),
      );
    };

    return { actions, runFilesCalculation };
  }, [run, table]);

  const { actions, runFilesCalculation } = operations;
  const value = useMemo<FilesValue>(
    () => ({ files: { ...details, ...status }, table, runFilesCalculation }),
    [details, status, table, runFilesCalculation],
  );

  return (
    <FilesActionsContext.Provider value={actions}>
      <FilesContext.Provider value={value}>
        <FilesProgressContext.Provider value={progress}>{children}</FilesProgressContext.Provider>
      </FilesContext.Provider>
    </FilesActionsContext.Provider>
  );
}
