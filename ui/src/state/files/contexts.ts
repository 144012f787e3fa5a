import type { FilesProgress } from '../../bridge/filesCommands';
import type { AlgorithmKey } from '../../lib/algorithms';
import { createSafeContext, useOptionalContext, useSafeContext } from '../createSafeContext';
import { IDLE_RUN, type RunStatus } from '../run';
import type { RunSummary } from '../table';
import type { FilesTable } from './filesTable';

/** What the core's answer said about a finished run. */
export type FilesSummary = RunSummary;

/** What the many-files page shows besides where its run stands. */
export interface FilesDetails {
  /** The chosen files and folders, in page form. */
  selection: string[];
  summary: FilesSummary | null;
}

export interface FilesState extends FilesDetails, RunStatus {}

export const INITIAL_FILES_DETAILS: Readonly<FilesDetails> = Object.freeze({
  selection: [],
  summary: null,
});

export const INITIAL_FILES_STATE: Readonly<FilesState> = Object.freeze({
  ...INITIAL_FILES_DETAILS,
  ...IDLE_RUN,
});

export interface FilesActions {
  /** Abandons any run and clears the rows: the new items wait for Calculate. */
  setFilesSelection: (paths: readonly string[]) => void;
  /** The algorithms the next run computes, kept in storage; a running calculation keeps its own. */
  setFilesAlgorithms: (keys: readonly AlgorithmKey[]) => void;
  clearFiles: () => void;
  cancelFilesCalculation: () => void;
  setFilesError: (error: string | null) => void;
}

export interface FilesValue {
  files: FilesState;
  /** What the next run computes, in catalogue order: the page's own choice, not Settings'. */
  algorithms: readonly AlgorithmKey[];
  /** The rows, changed in place; read its version to follow them. */
  table: FilesTable;
  /** Settles when the run's answer has been taken or dropped; never rejects. */
  runFilesCalculation: () => Promise<void>;
}

// Progress has a context of its own, as for the single file: a message re-renders the progress
// row only.
export const FilesActionsContext = createSafeContext<FilesActions>(
  'useFilesActions',
  'FilesProvider',
);
export const FilesContext = createSafeContext<FilesValue>('useFiles', 'FilesProvider');
export const FilesProgressContext = createSafeContext<FilesProgress | null>(
  'useFilesProgress',
  'FilesProvider',
);

export const useFilesActions = (): FilesActions => useSafeContext(FilesActionsContext);
export const useFiles = (): FilesValue => useSafeContext(FilesContext);
export const useFilesProgress = (): FilesProgress | null =>
  useOptionalContext(FilesProgressContext, null);
