import type { HashProgress, HashResult } from '../../bridge/commands';
import type { AlgorithmKey, AlgorithmSelection } from '../../lib/algorithms';
import { createSafeContext, useOptionalContext, useSafeContext } from '../createSafeContext';
import { IDLE_RUN, type RunStatus } from '../run';
import type { FileStats } from './results';

/** What the file page shows besides where its calculation stands. */
export interface FileDetails {
  path: string | null;
  hashes: HashResult[] | null;
  stats: FileStats | null;
  comparing: boolean;
  compareHash: string;
  /** The last calculation ended cancelled; the page says so where the results would be. */
  cancelled: boolean;
}

export interface FileState extends FileDetails, RunStatus {}

/** What the text page shows besides where its calculation stands. */
export interface TextDetails {
  input: string;
  hashes: HashResult[] | null;
  comparing: boolean;
  compareHash: string;
}

/** The text page offers no cancel (a change of the text abandons the run), so no cancelling. */
export interface TextState extends TextDetails, Pick<RunStatus, 'loading' | 'error'> {}

export const INITIAL_FILE_DETAILS: Readonly<FileDetails> = Object.freeze({
  path: null,
  hashes: null,
  stats: null,
  comparing: false,
  compareHash: '',
  cancelled: false,
});

export const INITIAL_TEXT_DETAILS: Readonly<TextDetails> = Object.freeze({
  input: '',
  hashes: null,
  comparing: false,
  compareHash: '',
});

export const INITIAL_FILE_STATE: Readonly<FileState> = Object.freeze({
  ...INITIAL_FILE_DETAILS,
  ...IDLE_RUN,
});

export const INITIAL_TEXT_STATE: Readonly<TextState> = Object.freeze({
  ...INITIAL_TEXT_DETAILS,
  loading: IDLE_RUN.loading,
  error: IDLE_RUN.error,
});

export interface HashActions {
  setAlgorithmEnabled: (key: AlgorithmKey, enabled: boolean) => void;
  resetAlgorithms: () => void;
  setFilePath: (path: string) => void;
  setFileComparing: (comparing: boolean) => void;
  setFileCompareHash: (compareHash: string) => void;
  setFileError: (error: string | null) => void;
  clearFile: () => void;
  cancelFileCalculation: () => void;
  setTextInput: (input: string) => void;
  setTextComparing: (comparing: boolean) => void;
  setTextCompareHash: (compareHash: string) => void;
  setTextError: (error: string | null) => void;
  clearText: () => void;
}

export interface HashAlgorithmsValue {
  algorithms: AlgorithmSelection;
  hasEnabledAlgorithms: boolean;
}

export interface HashFileValue {
  file: FileState;
  /** Settles when the calculation's answer has been taken or dropped; never rejects. */
  runFileCalculation: () => Promise<void>;
}

export interface HashTextValue {
  text: TextState;
  /** Settles when the calculation's answer has been taken or dropped; never rejects. */
  runTextCalculation: () => Promise<void>;
}

// Progress has a context of its own so a progress message re-renders the progress bar only, not
// the page and its results. The actions context never changes.
export const HashActionsContext = createSafeContext<HashActions>('useHashActions', 'HashProvider');
export const HashAlgorithmsContext = createSafeContext<HashAlgorithmsValue>(
  'useHashAlgorithms',
  'HashProvider',
);
export const HashFileContext = createSafeContext<HashFileValue>('useHashFile', 'HashProvider');
/** Inside the provider null means that no file calculation is running. */
export const HashProgressContext = createSafeContext<HashProgress | null>(
  'useHashProgress',
  'HashProvider',
);
export const HashTextContext = createSafeContext<HashTextValue>('useHashText', 'HashProvider');

export const useHashActions = (): HashActions => useSafeContext(HashActionsContext);
export const useHashAlgorithms = (): HashAlgorithmsValue => useSafeContext(HashAlgorithmsContext);
export const useHashFile = (): HashFileValue => useSafeContext(HashFileContext);
export const useHashText = (): HashTextValue => useSafeContext(HashTextContext);

/**
 * The running file calculation's latest progress, or null. A progress bar drawn outside any
 * provider has no calculation to follow either, so it reads null there rather than failing.
 */
export const useHashProgress = (): HashProgress | null =>
  useOptionalContext(HashProgressContext, null);
