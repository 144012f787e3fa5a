import type { FilesProgress } from '../../bridge/filesCommands';
import type { AlgorithmChoice, ListRefusal } from '../../bridge/verifyCommands';
import { createSafeContext, useOptionalContext, useSafeContext } from '../createSafeContext';
import { IDLE_RUN, type RunStatus } from '../run';
import type { RunSummary } from '../table';
import type { VerifyTable } from './verifyTable';

/** What the core's answer said about a finished run. */
export interface VerifySummary extends RunSummary {
  /** How the algorithm was settled for lengths that fit several. */
  choices: AlgorithmChoice[];
  /** Why the list was refused as a whole; null when it was read. */
  refusal: ListRefusal | null;
}

/** What the Verify page shows besides where its run stands. */
export interface VerifyDetails {
  /** The checksum list chosen, in page form; null before one is. */
  listPath: string | null;
  summary: VerifySummary | null;
}

export interface VerifyState extends VerifyDetails, RunStatus {}

export const INITIAL_VERIFY_DETAILS: Readonly<VerifyDetails> = Object.freeze({
  listPath: null,
  summary: null,
});

export const INITIAL_VERIFY_STATE: Readonly<VerifyState> = Object.freeze({
  ...INITIAL_VERIFY_DETAILS,
  ...IDLE_RUN,
});

export interface VerifyActions {
  /** Abandons any run and checks the list at once. */
  verifyList: (listPath: string) => void;
  /** Checks the same list again. */
  verifyAgain: () => void;
  clearVerify: () => void;
  cancelVerify: () => void;
  setVerifyError: (error: string | null) => void;
}

export interface VerifyValue {
  verify: VerifyState;
  /** The rows, changed in place; read its version to follow them. */
  table: VerifyTable;
}

export const VerifyActionsContext = createSafeContext<VerifyActions>(
  'useVerifyActions',
  'VerifyProvider',
);
export const VerifyContext = createSafeContext<VerifyValue>('useVerify', 'VerifyProvider');
export const VerifyProgressContext = createSafeContext<FilesProgress | null>(
  'useVerifyProgress',
  'VerifyProvider',
);

export const useVerifyActions = (): VerifyActions => useSafeContext(VerifyActionsContext);
export const useVerify = (): VerifyValue => useSafeContext(VerifyContext);
export const useVerifyProgress = (): FilesProgress | null =>
  useOptionalContext(VerifyProgressContext, null);
