export { CompareProvider } from './CompareProvider';
export {
  type CompareCounts,
  type CompareRow,
  type CompareRowStatus,
  CompareTable,
  type CompareView,
} from './compareTable';
export {
  type CompareActions,
  type CompareState,
  type CompareSummary,
  type CompareValue,
  DEFAULT_COMPARE_ALGORITHM,
  INITIAL_COMPARE_STATE,
  useCompare,
  useCompareActions,
  useCompareProgress,
} from './contexts';
