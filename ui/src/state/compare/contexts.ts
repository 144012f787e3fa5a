import type { CompareAnswer } from '../../bridge/compareCommands';
import type { FilesProgress } from '../../bridge/filesCommands';
import type { AlgorithmKey } from '../../lib/algorithms';
import { createSafeContext, useOptionalContext, useSafeContext } from '../createSafeContext';
import { IDLE_RUN, type RunStatus } from '../run';
import type { RunSummary } from '../table';
import type { CompareTable } from './compareTable';

/** What the core's answer said about a finished comparison. */
export interface CompareSummary extends RunSummary {
  /** The two files' verdict; null for folders, and for a comparison cancelled before one. */
  files: CompareAnswer | null;
}

/** What the Compare page shows besides where its run stands. */
export interface CompareDetails {
  /** The two sides, in page form; null until chosen. */
  left: string | null;
  right: string | null;
  /** What two files or two folders are hashed with; a checksum list brings its own. */
  algorithm: AlgorithmKey;
  /** Identical files of one name are hashed too, for a checksum list of either side. */
  everyDigest: boolean;
  summary: CompareSummary | null;
}

export interface CompareState extends CompareDetails, RunStatus {}

export const DEFAULT_COMPARE_ALGORITHM: AlgorithmKey = 'blake3';

export const INITIAL_COMPARE_DETAILS: Readonly<CompareDetails> = Object.freeze({
  left: null,
  right: null,
  algorithm: DEFAULT_COMPARE_ALGORITHM,
  everyDigest: false,
  summary: null,
});

export const INITIAL_COMPARE_STATE: Readonly<CompareState> = Object.freeze({
  ...INITIAL_COMPARE_DETAILS,
  ...IDLE_RUN,
});

export interface CompareActions {
  /** Abandons any run and clears the results: the side waits for Compare. */
  setCompareSide: (side: 'left' | 'right', path: string | null) => void;
  /** Abandons any run and compares the two paths at once. */
  compareNow: (left: string, right: string) => void;
  setCompareAlgorithm: (algorithm: AlgorithmKey) => void;
  setEveryDigest: (every: boolean) => void;
  clearCompare: () => void;
  cancelCompare: () => void;
  setCompareError: (error: string | null) => void;
}

export interface CompareValue {
  compare: CompareState;
  /** The rows of two folders, changed in place; read its version to follow them. */
  table: CompareTable;
  /** Compares the chosen sides; settles when the answer has been taken or dropped. */
  runComparison: () => Promise<void>;
}

// Progress has a context of its own, as for the other runs: a message re-renders the progress row
// only.
export const CompareActionsContext = createSafeContext<CompareActions>(
  'useCompareActions',
  'CompareProvider',
);
export const CompareContext = createSafeContext<CompareValue>('useCompare', 'CompareProvider');
export const CompareProgressContext = createSafeContext<FilesProgress | null>(
  'useCompareProgress',
  'CompareProvider',
);

export const useCompareActions = (): CompareActions => useSafeContext(CompareActionsContext);
export const useCompare = (): CompareValue => useSafeContext(CompareContext);
export const useCompareProgress = (): FilesProgress | null =>
  useOptionalContext(CompareProgressContext, null);
