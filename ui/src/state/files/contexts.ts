import type { FilesProgress } from '../../bridge/filesCommands';
import { createSafeContext, useOptionalContext, useSafeContext } from '../createSafeContext';
import type { FilesTable } from './filesTable';

/** What the core's answer said about a finished run. */
export interface FilesSummary {
  /** Cancelled: the rows that finished are all there is. */
  partial: boolean;
  totalBytes: number;
  elapsedMs: number;
}

export interface FilesState {
  /** The chosen files and folders, in page form. */
  selection: string[];
  loading: boolean;
  cancelling: boolean;
  error: string | null;
  summary: FilesSummary | null;
}

export const INITIAL_FILES_STATE: Readonly<FilesState> = Object.freeze({
  selection: [],
  loading: false,
  cancelling: false,
  error: null,
  summary: null,
});

export interface FilesActions {
  /** Abandons any run and clears the rows: the new items wait for Calculate. */
  setFilesSelection: (paths: readonly string[]) => void;
  clearFiles: () => void;
  cancelFilesCalculation: () => void;
  setFilesError: (error: string | null) => void;
}

export interface FilesValue {
  files: FilesState;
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
