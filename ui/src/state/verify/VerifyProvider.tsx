// Owns the verification of a checksum list: the list chosen, the streamed verdicts, progress, and
// the run's start, cancel and answer. It sits above the router like FilesProvider, so a run and its
// rows survive a change of page.

import { type ReactNode, useMemo, useRef, useState } from 'react';
import { errorText } from '../../bridge/commands';
import type { FilesProgress } from '../../bridge/filesCommands';
import {
  cancelVerify,
  type VerifyAnswer,
  type VerifyResultMessage,
  verifyChecksumList,
} from '../../bridge/verifyCommands';
import { CalculationTracker } from '../hash';
import {
  INITIAL_VERIFY_STATE,
  type VerifyActions,
  VerifyActionsContext,
  VerifyContext,
  VerifyProgressContext,
  type VerifyState,
  type VerifySummary,
  type VerifyValue,
} from './contexts';
import { VerifyTable } from './verifyTable';

const STARTING_PROGRESS: FilesProgress = {
  filesDone: 0,
  filesTotal: 0,
  listingDone: true,
  bytesDone: 0,
  bytesTotal: 0,
  elapsedMs: 0,
  percentage: 0,
  bytesPerSecond: 0,
  remainingMs: null,
};

function summaryOf(answer: VerifyAnswer | null | undefined): VerifySummary {
  const number = (value: unknown) =>
    typeof value === 'number' && Number.isFinite(value) ? value : 0;
  return {
    partial: answer?.status !== 'completed',
    totalBytes: number(answer?.totalBytes),
    elapsedMs: number(answer?.elapsedMs),
    choices: Array.isArray(answer?.choices) ? answer.choices : [],
  };
}

function sendCancel(id: number): void {
  try {
    cancelVerify(id).catch(() => {});
  } catch {
    // The run's own answer still ends it.
  }
}

export function VerifyProvider({ children }: { children: ReactNode }) {
  const [verify, setVerify] = useState<VerifyState>(INITIAL_VERIFY_STATE);
  const [progress, setProgress] = useState<FilesProgress | null>(null);
  const [table] = useState(() => new VerifyTable());
  const [tracker] = useState(() => new CalculationTracker());
  const lastList = useRef<string | null>(null);

  const actions = useMemo<VerifyActions>(() => {
    const abandon = () => {
      const running = tracker.abandonCalculation();
      if (running !== null) sendCancel(running);
    };

    const run = async (listPath: string): Promise<void> => {
      abandon();
      const id = tracker.beginCalculation();
      if (id === null) return;
      lastList.current = listPath;
      table.reset();
      setProgress(STARTING_PROGRESS);
      setVerify({ ...INITIAL_VERIFY_STATE, listPath, loading: true });
      const onProgress = (message: FilesProgress) => {
        if (tracker.isRunning(id)) setProgress(message);
      };
      // Verdicts may trail the answer; they count until another run begins.
      const onResult = (message: VerifyResultMessage) => {
        if (tracker.latestId === id) table.apply(message);
      };
      let answer: VerifyAnswer;
      try {
        answer = await verifyChecksumList(listPath, onProgress, onResult, id);
      } catch (reason) {
        if (!tracker.finishCalculation(id)) return;
        setProgress(null);
        table.markNotChecked();
        setVerify((current) => ({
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
      if (summary.partial) table.markNotChecked();
      setVerify((current) => ({ ...current, loading: false, cancelling: false, summary }));
    };

    return {
      verifyList: (listPath) => void run(listPath),
      verifyAgain: () => {
        if (lastList.current !== null) void run(lastList.current);
      },
      clearVerify: () => {
        abandon();
        lastList.current = null;
        table.reset();
        setProgress(null);
        setVerify(INITIAL_VERIFY_STATE);
      },
      cancelVerify: () => {
        const running = tracker.activeId;
        if (!tracker.loading || running === null) return;
        setVerify((current) => (current.loading ? { ...current, cancelling: true } : current));
        sendCancel(running);
      },
      setVerifyError: (error) => setVerify((current) => ({ ...current, error })),
    };
  }, [table, tracker]);

  const value = useMemo<VerifyValue>(() => ({ verify, table }), [verify, table]);

  return (
    <VerifyActionsContext.Provider value={actions}>
      <VerifyContext.Provider value={value}>
        <VerifyProgressContext.Provider value={progress}>{children}</VerifyProgressContext.Provider>
      </VerifyContext.Provider>
    </VerifyActionsContext.Provider>
  );
}
