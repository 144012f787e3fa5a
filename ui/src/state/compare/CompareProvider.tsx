// Owns the comparison: the two sides chosen, the digest and whether every file is hashed, the rows
// of two folders as they stream in, and what the run's answer says (useStreamedRun decides which
// answer and rows still count, and passes progress on). It sits above the router like the other
// runs' providers, so a comparison and its rows survive a change of page.

import { type ReactNode, useMemo, useRef, useState } from 'react';
import { type CompareAnswer, cancelCompare, comparePaths } from '../../bridge/compareCommands';
import type { FilesProgress } from '../../bridge/filesCommands';
import { useStreamedRun } from '../run';
import { tableRun } from '../table';
import { CompareTable } from './compareTable';
import {
  type CompareActions,
  CompareActionsContext,
  CompareContext,
  type CompareDetails,
  CompareProgressContext,
  type CompareValue,
  INITIAL_COMPARE_DETAILS,
} from './contexts';

/** The two files' verdict, when the answer is one. */
function filesVerdictOf(answer: CompareAnswer | null | undefined): CompareAnswer | null {
  return answer?.mode === 'files' && answer.status === 'completed' && answer.verdict
    ? answer
    : null;
}

export function CompareProvider({ children }: { children: ReactNode }) {
  const [details, setDetails] = useState<CompareDetails>(INITIAL_COMPARE_DETAILS);
  const [table] = useState(() => new CompareTable());
  const { run, status, progress } = useStreamedRun<FilesProgress>(cancelCompare);
  // Read by the operations so they can stay stable and see a choice made in the same handler.
  const live = useRef<Pick<CompareDetails, 'left' | 'right' | 'algorithm' | 'everyDigest'>>({
    ...INITIAL_COMPARE_DETAILS,
  });

  const operations = useMemo(() => {
    const start = (left: string, right: string): Promise<void> => {
      const { algorithm, everyDigest } = live.current;
      return run.start(
        tableRun(table, {
          totalsKnown: false,
          onStart: () => setDetails((current) => ({ ...current, summary: null })),
          call: (id, onProgress, onResult) =>
            comparePaths(left, right, algorithm, everyDigest, onProgress, onResult, id),
          onAnswer: (answer, summary) =>
            setDetails((current) => ({
              ...current,
              summary: { ...summary, files: filesVerdictOf(answer) },
            })),
        }),
      );
    };

    const choose = (left: string | null, right: string | null) => {
      run.abandon();
      live.current.left = left;
      live.current.right = right;
      table.reset();
      setDetails((current) => ({ ...current, left, right, summary: null }));
    };

    const actions: CompareActions = {
      setCompareSide: (side, path) =>
        choose(
          side === 'left' ? path : live.current.left,
          side === 'right' ? path : live.current.right,
        ),
      compareNow: (left, right) => {
        choose(left, right);
        void start(left, right);
      },
      setCompareAlgorithm: (algorithm) => {
        live.current.algorithm = algorithm;
        setDetails((current) => ({ ...current, algorithm }));
      },
      setEveryDigest: (everyDigest) => {
        live.current.everyDigest = everyDigest;
        setDetails((current) => ({ ...current, everyDigest }));
      },
      clearCompare: () => choose(null, null),
      cancelCompare: run.cancel,
      setCompareError: run.setError,
    };

    const runComparison = async (): Promise<void> => {
      const { left, right } = live.current;
      if (left === null || right === null) return;
      await start(left, right);
    };

    return { actions, runComparison };
  }, [run, table]);

  const { actions, runComparison } = operations;
  const value = useMemo<CompareValue>(
    () => ({ compare: { ...details, ...status }, table, runComparison }),
    [details, status, table, runComparison],
  );

  return (
    <CompareActionsContext.Provider value={actions}>
      <CompareContext.Provider value={value}>
        <CompareProgressContext.Provider value={progress}>
          {children}
        </CompareProgressContext.Provider>
      </CompareContext.Provider>
    </CompareActionsContext.Provider>
  );
}
