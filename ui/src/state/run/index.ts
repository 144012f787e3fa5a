export { CalculationTracker } from './CalculationTracker';
export {
  IDLE_RUN,
  type RunRequest,
  type RunStatus,
  type RunStreams,
  type StreamedRun,
  type StreamedRunState,
  useStreamedRun,
} from './useStreamedRun';
