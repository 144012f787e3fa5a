// Owns the many-files calculation: the chosen items, the algorithms chosen for it, the streamed
// rows, and what the run's answer says (useStreamedRun decides which answer and rows still count,
// and passes progress on). It sits above the router like HashProvider, so a run and its rows
// survive a change of page. The algorithms are the page's own choice, kept in storage: a run
// computes what the page shows, not the File page's selection.

import { type ReactNode, useMemo, useRef, useState } from 'react';
import {
  calculateFilesHash,
  cancelFilesHash,
  type FilesProgress,
} from '../../bridge/filesCommands';
import { ALL_ALGORITHMS, type AlgorithmKey, selectionOf } from '../../lib/algorithms';
import { useStreamedRun } from '../run';
import {
  loadFilesAlgorithms,
  type SettingsStorage,
  writeFilesAlgorithms,
} from '../settings/storage';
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

export interface FilesProviderProps {
  children: ReactNode;
  /** The store of the chosen algorithms; the web view's local storage when not given. */
  storage?: SettingsStorage;
}

export function FilesProvider({ children, storage }: FilesProviderProps) {
  const [algorithms, setAlgorithms] = useState<AlgorithmKey[]>(() => loadFilesAlgorithms(storage));
  const [details, setDetails] = useState<FilesDetails>(INITIAL_FILES_DETAILS);
  const [table] = useState(() => new FilesTable());
  const { run, status, progress } = useStreamedRun<FilesProgress>(cancelFilesHash);
  // Read by the operations so they can stay stable and see a selection made in the same handler.
  const live = useRef({
    storage,
    algorithms,
    selection: INITIAL_FILES_DETAILS.selection as string[],
  });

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
      setFilesAlgorithms: (keys) => {
        const ordered = ALL_ALGORITHMS.map((entry) => entry.key).filter((key) =>
          keys.includes(key),
        );
        writeFilesAlgorithms(ordered, live.current.storage);
        live.current.algorithms = ordered;
        setAlgorithms(ordered);
      },
      cancelFilesCalculation: run.cancel,
      setFilesError: run.setError,
    };

    const runFilesCalculation = async (): Promise<void> => {
      const { selection, algorithms: chosen } = live.current;
      if (selection.length === 0 || chosen.length === 0) return;
      const options = selectionOf(chosen);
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
    () => ({ files: { ...details, ...status }, algorithms, table, runFilesCalculation }),
    [details, status, algorithms, table, runFilesCalculation],
  );

  return (
    <FilesActionsContext.Provider value={actions}>
      <FilesContext.Provider value={value}>
        <FilesProgressContext.Provider value={progress}>{children}</FilesProgressContext.Provider>
      </FilesContext.Provider>
    </FilesActionsContext.Provider>
  );
}
