import type { HashProgress, HashResult } from '../../bridge/commands';
import type { AlgorithmKey, AlgorithmSelection } from '../../lib/algorithms';
import { createSafeContext, useOptionalContext, useSafeContext } from '../createSafeContext';
import type { FileStats } from './results';

export interface FileState {
  path: string | null;
  hashes: HashResult[] | null;
  stats: FileStats | null;
  comparing: boolean;
  compareHash: string;
  loading: boolean;
  cancelling: boolean;
  /** The last calculation ended cancelled; the page says so where the results would be. */
  cancelled: boolean;
  error: string | null;
}

export interface TextState {
  input: string;
  hashes: HashResult[] | null;
  comparing: boolean;
  compareHash: string;
  loading: boolean;
  error: string | null;
}

export const INITIAL_FILE_STATE: Readonly<FileState> = Object.freeze({
  path: null,
  hashes: null,
  stats: null,
  comparing: false,
  compareHash: '',
  loading: false,
  cancelling: false,
  cancelled: false,
  error: null,
});

export const INITIAL_TEXT_STATE: Readonly<TextState> = Object.freeze({
  input: '',
  hashes: null,
  comparing: false,
  compareHash: '',
  loading: false,
  error: null,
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
