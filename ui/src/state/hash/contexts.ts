import { createContext } from 'react';
import type { HashProgress, HashResult } from '../../bridge/commands';
import type { AlgorithmKey, AlgorithmSelection } from '../../lib/algorithms';
import type { FileStats } from './results';

export interface FileState {
  path: string | null;
  hashes: HashResult[] | null;
  stats: FileStats | null;
  comparing: boolean;
  compareHash: string;
  loading: boolean;
  cancelling: boolean;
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
export const HashActionsContext = createContext<HashActions | null>(null);
export const HashAlgorithmsContext = createContext<HashAlgorithmsValue | null>(null);
export const HashFileContext = createContext<HashFileValue | null>(null);
export const HashProgressContext = createContext<HashProgress | null>(null);
export const HashTextContext = createContext<HashTextValue | null>(null);
