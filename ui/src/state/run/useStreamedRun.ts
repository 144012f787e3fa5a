// The skeleton every calculation of the page shares (the file, the text, the many files, the
// checksum list): an id from a CalculationTracker, one run at a time, an abandon or a cancel sent
// to the core without waiting for it, the answer of an abandoned run dropped, progress shown only
// while the run is in flight, streamed results taken until another run begins, and a failure
// turned into its text. The provider that owns a run says what to send and what to do with the
// answer; the hook says when an answer still counts.

import { useState } from 'react';
import { errorText } from '../../bridge/commands';
import { CalculationTracker } from './CalculationTracker';

/** Where a run stands, as its page shows it. */
export interface RunStatus {
  loading: boolean;
  /** A cancel went out; the run's own answer ends it. */
  cancelling: boolean;
  /** The text of the last failure, until it is dismissed or another run begins. */
  error: string | null;
}

export const IDLE_RUN: Readonly<RunStatus> = Object.freeze({
  loading: false,
  cancelling: false,
  error: null,
});

export interface RunStreams<P> {
  /** The command's progress handler: a message counts only while this run is in flight. */
  onProgress: (progress: P) => void;
  /**
   * Wraps a handler of the command's streamed results. Results may trail the answer, so they count
   * until another run begins, not only while this one is in flight.
   */
  streamed: <M>(handler: (message: M) => void) => (message: M) => void;
}

export interface RunRequest<P, A> {
  /** What the progress shows until the first message; a run without progress gives none. */
  starting?: P;
  /** The run has begun: clear what belongs to the last one. Called before the command goes out. */
  onStart?: () => void;
  /** Sends the command with this run's id and streams. */
  call: (id: number, streams: RunStreams<P>) => Promise<A>;
  /** The answer, when it is still wanted. */
  onAnswer: (answer: A) => void;
  /** The command failed, when its failure is still wanted; the text is in the status already. */
  onFailure?: () => void;
}

export interface StreamedRun<P> {
  /**
   * Begins a run unless one is in flight (a second click before the redraw); settles when its
   * answer has been taken or dropped, and never rejects.
   */
  start: <A>(request: RunRequest<P, A>) => Promise<void>;
  /** Makes every answer still to come stale and asks the core to stop the run in flight, if any. */
  abandon: () => void;
  /** Asks the core to stop the run in flight; its answer (cancelled, or complete) still ends it. */
  cancel: () => void;
  setError: (error: string | null) => void;
}

export interface StreamedRunState<P> {
  /** Stable for the owner's life. */
  run: StreamedRun<P>;
  status: RunStatus;
  /** The latest progress of the run in flight; null when none is. */
  progress: P | null;
}

/** A cancel is fire-and-forget: one that fails leaves the run to answer on its own. */
function sendCancel(cancel: (id: number) => Promise<unknown>, id: number): void {
  try {
    cancel(id).catch(() => {});
  } catch {
    // Nothing to do: the run's own answer still ends it.
  }
}

/** `cancelCommand` asks the core to stop the run with the given id. */
export function useStreamedRun<P>(
  cancelCommand: (id: number) => Promise<unknown>,
): StreamedRunState<P> {
  const [status, setStatus] = useState<RunStatus>(IDLE_RUN);
  const [progress, setProgress] = useState<P | null>(null);

  const [run] = useState<StreamedRun<P>>(() => {
    const tracker = new CalculationTracker();

    const start = async <A>(request: RunRequest<P, A>): Promise<void> => {
      const id = tracker.beginCalculation();
      if (id === null) return;
      setProgress(request.starting ?? null);
      setStatus({ loading: true, cancelling: false, error: null });
      request.onStart?.();
      const streams: RunStreams<P> = {
        // A message of an abandoned run, or one that trails its own answer, must not bring a
        // finished bar back.
        onProgress: (message) => {
          if (tracker.isRunning(id)) setProgress(message);
        },
        streamed: (handler) => (message) => {
          if (tracker.latestId === id) handler(message);
        },
      };
      let answer: A;
      try {
        answer = await request.call(id, streams);
      } catch (reason) {
        if (!tracker.finishCalculation(id)) return;
        setProgress(null);
        setStatus({ loading: false, cancelling: false, error: errorText(reason) });
        request.onFailure?.();
        return;
      }
      if (!tracker.finishCalculation(id)) return;
      setProgress(null);
      setStatus((current) => ({ ...current, loading: false, cancelling: false }));
      request.onAnswer(answer);
    };

    return {
      start,
      abandon: () => {
        const running = tracker.abandonCalculation();
        if (running !== null) sendCancel(cancelCommand, running);
        setProgress(null);
        setStatus(IDLE_RUN);
      },
      cancel: () => {
        const running = tracker.activeId;
        if (!tracker.loading || running === null) return;
        // The tracker stays as it is: the run is still the wanted one.
        setStatus((current) => (current.loading ? { ...current, cancelling: true } : current));
        sendCancel(cancelCommand, running);
      },
      setError: (error) => setStatus((current) => ({ ...current, error })),
    };
  });

  return { run, status, progress };
}
