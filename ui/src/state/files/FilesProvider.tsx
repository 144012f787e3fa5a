// Owns the many-files calculation: the chosen items, the streamed rows, progress, and the run's
// start, cancel and answer. It sits above the router like HashProvider, so a run and its rows
// survive a change of page. The algorithm selection is HashProvider's, shared by every page.

import { type ReactNode, useMemo, useRef, useState } from 'react';
import { errorText } from '../../bridge/commands';
import {
  calculateFilesHash,
  cancelFilesHash,
  type FilesAnswer,
  type FilesProgress,
  type FilesResultMessage,
} from '../../bridge/filesCommands';
import { CalculationTracker, useHashAlgorithms } from '../hash';
import {
  type FilesActions,
  FilesActionsContext,
  FilesContext,
  FilesProgressContext,
  type FilesState,
  type FilesSummary,
  type FilesValue,
  INITIAL_FILES_STATE,
} from './contexts';
import { FilesTable } from './filesTable';

const STARTING_PROGRESS: FilesProgress = {
  filesDone: 0,
  filesTotal: 0,
  bytesDone: 0,
  bytesTotal: 0,
  listingDone: false,
  elapsedMs: 0,
  percentage: 0,
  bytesPerSecond: 0,
  remainingMs: null,
};

function summaryOf(answer: FilesAnswer | null | undefined): FilesSummary {
  const number = (value: unknown) =>
    typeof value === 'number' && Number.isFinite(value) ? value : 0;
  return {
    partial: answer?.status !== 'completed',
    totalBytes: number(answer?.totalBytes),
    elapsedMs: number(answer?.elapsedMs),
  };
}

function sendCancel(id: number): void {
  try {
    cancelFilesHash(id).catch(() => {});
  } catch {
    // The run's own answer still ends it.
  }
}

export function FilesProvider({ children }: { children: ReactNode }) {
  const { algorithms } = useHashAlgorithms();
  const [files, setFiles] = useState<FilesState>(INITIAL_FILES_STATE);
  const [progress, setProgress] = useState<FilesProgress | null>(null);
  const [table] = useState(() => new FilesTable());
  const [tracker] = useState(() => new CalculationTracker());
  // Read by the operations so they can stay stable and see a selection made in the same handler.
  const live = useRef({ algorithms, selection: INITIAL_FILES_STATE.selection as string[] });
  live.current.algorithms = algorithms;

  const operations = useMemo(() => {
    const abandon = () => {
      const running = tracker.abandonCalculation();
      if (running !== null) sendCancel(running);
    };

    const actions: FilesActions = {
      setFilesSelection: (paths) => {
        abandon();
        live.current.selection = [...paths];
        table.reset();
        setProgress(null);
        setFiles((current) => ({
          ...current,
          selection: [...paths],
          loading: false,
          cancelling: false,
          error: null,
          summary: null,
        }));
      },
      clearFiles: () => {
        abandon();
        live.current.selection = [];
        table.reset();
        setProgress(null);
        setFiles(INITIAL_FILES_STATE);
      },
      cancelFilesCalculation: () => {
        const running = tracker.activeId;
        if (!tracker.loading || running === null) return;
        setFiles((current) => (current.loading ? { ...current, cancelling: true } : current));
        sendCancel(running);
      },
      setFilesError: (error) => setFiles((current) => ({ ...current, error })),
    };

    const runFilesCalculation = async (): Promise<void> => {
      const { selection, algorithms: options } = live.current;
      if (selection.length === 0 || !Object.values(options).some(Boolean)) return;
      const id = tracker.beginCalculation();
      if (id === null) return;
      table.reset();
      setProgress(STARTING_PROGRESS);
      setFiles((current) => ({
        ...current,
        loading: true,
        cancelling: false,
        error: null,
        summary: null,
      }));
      const onProgress = (message: FilesProgress) => {
        if (tracker.isRunning(id)) setProgress(message);
      };
      // Rows may trail the answer; they count until another run begins.
      const onResult = (message: FilesResultMessage) => {
        if (tracker.latestId === id) table.apply(message);
      };
      let answer: FilesAnswer;
      try {
        answer = await calculateFilesHash(selection, options, onProgress, onResult, id);
      } catch (reason) {
        if (!tracker.finishCalculation(id)) return;
        setProgress(null);
        table.markNotHashed();
        setFiles((current) => ({
          ...current,
          loading: false,
          cancelling: false,
          error: errorText(reason),
        }));
        return;
      }
      if (!tracker.finishCalculation(id)) return;
      setProgress(null);
      const summary = summaryOf(answer);
      if (summary.partial) table.markNotHashed();
      setFiles((current) => ({ ...current, loading: false, cancelling: false, summary }));
    };

    return { actions, runFilesCalculation };
  }, [table, tracker]);

  const { actions, runFilesCalculation } = operations;
  const value = useMemo<FilesValue>(
    () => ({ files, table, runFilesCalculation }),
    [files, table, runFilesCalculation],
  );

  return (
    <FilesActionsContext.Provider value={actions}>
      <FilesContext.Provider value={value}>
        <FilesProgressContext.Provider value={progress}>{children}</FilesProgressContext.Provider>
      </FilesContext.Provider>
    </FilesActionsContext.Provider>
  );
}
