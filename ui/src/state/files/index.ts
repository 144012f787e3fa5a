export {
  type FilesActions,
  type FilesState,
  type FilesSummary,
  type FilesValue,
  INITIAL_FILES_STATE,
  useFiles,
  useFilesActions,
  useFilesProgress,
} from './contexts';
export { FilesProvider } from './FilesProvider';
export {
  type FileCounts,
  type FileRow,
  type FileRowStatus,
  FilesTable,
  type FilesView,
} from './filesTable';
