export {
  type FileDetails,
  type FileState,
  type HashActions,
  type HashAlgorithmsValue,
  type HashFileValue,
  type HashTextValue,
  INITIAL_FILE_STATE,
  INITIAL_TEXT_STATE,
  type TextDetails,
  type TextState,
  useHashActions,
  useHashAlgorithms,
  useHashFile,
  useHashProgress,
  useHashText,
} from './contexts';
export { HashProvider, type HashProviderProps } from './HashProvider';
export {
  type FileStats,
  type NormalizedFileResult,
  type NormalizedTextResult,
  normalizeFileResult,
  normalizeTextResult,
} from './results';
