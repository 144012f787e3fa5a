import type { FilesProgress } from '../../bridge/filesCommands';
import type { AlgorithmChoice } from '../../bridge/verifyCommands';
import { createSafeContext, useOptionalContext, useSafeContext } from '../createSafeContext';
import type { VerifyTable } from './verifyTable';

/** What the core's answer said about a finished run. */
export interface VerifySummary {
  partial: boolean;
  totalBytes: number;
  elapsedMs: number;
  choices: AlgorithmChoice[];
}

export interface VerifyState {
  /** The checksum list chosen, in page form; null before one is. */
  listPath: string | null;
  loading: boolean;
  cancelling: boolean;
  error: string | null;
  summary: VerifySummary | null;
}

export const INITIAL_VERIFY_STATE: Readonly<VerifyState> = Object.freeze({
  listPath: null,
  loading: false,
  cancelling: false,
  error: null,
  summary: null,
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
