export {
  INITIAL_VERIFY_STATE,
  useVerify,
  useVerifyActions,
  useVerifyProgress,
  type VerifyActions,
  type VerifyState,
  type VerifySummary,
  type VerifyValue,
} from './contexts';
export { VerifyProvider } from './VerifyProvider';
export {
  type VerifyCounts,
  type VerifyRow,
  type VerifyRowStatus,
  VerifyTable,
  type VerifyView,
} from './verifyTable';
