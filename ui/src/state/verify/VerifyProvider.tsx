// Owns the verification of a checksum list: the list chosen, the streamed verdicts, and what the
// run's answer says (useStreamedRun decides which answer and verdicts still count, and passes
// progress on). It sits above the router like FilesProvider, so a run and its rows survive a
// change of page.

import { type ReactNode, useMemo, useRef, useState } from 'react';
import type { FilesProgress } from '../../bridge/filesCommands';
import {
  type AlgorithmChoice,
  cancelVerify,
  type ListRefusal,
  type VerifyAnswer,
  verifyChecksumList,
} from '../../bridge/verifyCommands';
import { useStreamedRun } from '../run';
import { useSettings } from '../settings';
import { tableRun } from '../table';
import {
  INITIAL_VERIFY_DETAILS,
  type VerifyActions,
  VerifyActionsContext,
  VerifyContext,
  type VerifyDetails,
  VerifyProgressContext,
  type VerifyValue,
} from './contexts';
import { VerifyTable } from './verifyTable';

function choicesOf(answer: VerifyAnswer | null | undefined): AlgorithmChoice[] {
  return Array.isArray(answer?.choices) ? answer.choices : [];
}

function refusalOf(answer: VerifyAnswer | null | undefined): ListRefusal | null {
  const refusal = answer?.refusal;
  return refusal !== null && typeof refusal === 'object' && typeof refusal.id === 'string'
    ? refusal
    : null;
}

export function VerifyProvider({ children }: { children: ReactNode }) {
  const [details, setDetails] = useState<VerifyDetails>(INITIAL_VERIFY_DETAILS);
  const [table] = useState(() => new VerifyTable());
  const { run, status, progress } = useStreamedRun<FilesProgress>(cancelVerify);
  const lastList = useRef<string | null>(null);
  // Read when a run starts, so the setting's change needs no new actions.
  const { systemKeyrings } = useSettings();
  const systemKeyringsMirror = useRef(systemKeyrings);
  systemKeyringsMirror.current = systemKeyrings;

  const actions = useMemo<VerifyActions>(() => {
    const verify = (listPath: string) => {
      run.abandon();
      void run.start(
        tableRun(table, {
          totalsKnown: true,
          onStart: () => {
            lastList.current = listPath;
            setDetails({ listPath, summary: null });
          },
          call: (id, onProgress, onResult) =>
            verifyChecksumList(listPath, onProgress, onResult, id, systemKeyringsMirror.current),
          onAnswer: (answer, summary) =>
            setDetails((current) => ({
              ...current,
              summary: { ...summary, choices: choicesOf(answer), refusal: refusalOf(answer) },
            })),
        }),
      );
    };

    return {
      verifyList: verify,
      verifyAgain: () => {
        if (lastList.current !== null) verify(lastList.current);
      },
      clearVerify: () => {
        run.abandon();
        lastList.current = null;
        table.reset();
        setDetails(INITIAL_VERIFY_DETAILS);
      },
      cancelVerify: run.cancel,
      setVerifyError: run.setError,
    };
  }, [run, table]);

  const value = useMemo<VerifyValue>(
    () => ({ verify: { ...details, ...status }, table }),
    [details, status, table],
  );

  return (
    <VerifyActionsContext.Provider value={actions}>
      <VerifyContext.Provider value={value}>
        <VerifyProgressContext.Provider value={progress}>{children}</VerifyProgressContext.Provider>
      </VerifyContext.Provider>
    </VerifyActionsContext.Provider>
  );
}
