// The speed of a running calculation and the time it still needs, from its progress messages.
// The rate is smoothed exponentially over about RATE_SMOOTHING_MS, so the page cache, a busy disk
// or a message that arrives late do not make the figures jump; both stay unknown until enough of
// the calculation has been seen for them to mean something.

/** Time constant of the smoothing: a change of speed is mostly taken in after this long. */
export const RATE_SMOOTHING_MS = 1500;
/** The rate is shown once the calculation has been watched this long. */
export const RATE_MIN_ELAPSED_MS = 500;
/** The time remaining is shown once the calculation has been watched this long. */
export const REMAINING_MIN_ELAPSED_MS = 1000;

export interface RateEstimate {
  /** When the first sample with bytes in it arrived (milliseconds on the caller's clock). */
  readonly startedAt: number;
  readonly lastAt: number;
  readonly lastBytes: number;
  /** Smoothed bytes per second; null until two samples lie apart in time. */
  readonly smoothed: number | null;
}

/**
 * The estimate after one more progress sample: `bytes` processed so far, seen at `at`. Samples
 * before any byte was processed, or going backwards (a new calculation), start afresh.
 */
export function updateRateEstimate(
  previous: RateEstimate | null,
  bytes: number,
  at: number,
): RateEstimate | null {
  if (!Number.isFinite(bytes) || !Number.isFinite(at) || bytes <= 0) {
    return null;
  }
  if (previous === null || bytes < previous.lastBytes || at < previous.lastAt) {
    return { startedAt: at, lastAt: at, lastBytes: bytes, smoothed: null };
  }
  const dt = at - previous.lastAt;
  if (dt <= 0) {
    // Two messages in the same millisecond: keep the time of the first, count the bytes later.
    return previous;
  }
  const instant = ((bytes - previous.lastBytes) * 1000) / dt;
  const weight = 1 - Math.exp(-dt / RATE_SMOOTHING_MS);
  const smoothed =
    previous.smoothed === null
      ? instant
      : previous.smoothed + weight * (instant - previous.smoothed);
  return { startedAt: previous.startedAt, lastAt: at, lastBytes: bytes, smoothed };
}

/** Bytes per second, once the calculation has been watched long enough and is moving. */
export function currentRate(estimate: RateEstimate | null): number | null {
  if (estimate === null || estimate.smoothed === null) return null;
  if (estimate.lastAt - estimate.startedAt < RATE_MIN_ELAPSED_MS) return null;
  return estimate.smoothed > 0 ? estimate.smoothed : null;
}

/** Milliseconds still needed for `totalBytes`, once that can be said with some confidence. */
export function remainingMs(estimate: RateEstimate | null, totalBytes: number): number | null {
  const rate = currentRate(estimate);
  if (estimate === null || rate === null || !Number.isFinite(totalBytes)) return null;
  if (estimate.lastAt - estimate.startedAt < REMAINING_MIN_ELAPSED_MS) return null;
  const left = totalBytes - estimate.lastBytes;
  return left > 0 ? (left * 1000) / rate : null;
}
