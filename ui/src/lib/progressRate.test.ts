import { describe, expect, it } from 'vitest';
import {
  currentRate,
  RATE_MIN_ELAPSED_MS,
  RATE_SMOOTHING_MS,
  type RateEstimate,
  REMAINING_MIN_ELAPSED_MS,
  remainingMs,
  updateRateEstimate,
} from './progressRate';

const MIB = 1024 * 1024;

/** Feeds samples of [bytes, at] in order and answers the estimate after the last one. */
function fed(samples: readonly (readonly [number, number])[]): RateEstimate | null {
  return samples.reduce<RateEstimate | null>(
    (estimate, [bytes, at]) => updateRateEstimate(estimate, bytes, at),
    null,
  );
}

/** A steady 100 MiB/s seen every 50 ms, the core's message interval, from `from` to `to` ms. */
const steady = (from: number, to: number, perSecond = 100 * MIB) =>
  Array.from({ length: (to - from) / 50 + 1 }, (_, i) => {
    const at = from + i * 50;
    return [((at + 50) * perSecond) / 1000, at] as const;
  });

describe('the rate of a calculation', () => {
  it('is unknown before any byte and for a single sample', () => {
    expect(fed([])).toBeNull();
    expect(fed([[0, 0]])).toBeNull();
    expect(currentRate(fed([[5 * MIB, 100]]))).toBeNull();
  });

  it('is unknown until the calculation has been watched long enough', () => {
    expect(currentRate(fed(steady(0, RATE_MIN_ELAPSED_MS - 50)))).toBeNull();
    expect(currentRate(fed(steady(0, RATE_MIN_ELAPSED_MS)))).toBeCloseTo(100 * MIB, -3);
  });

  it('follows a change of speed smoothly rather than at once', () => {
    const fast = steady(0, 2000);
    const [lastBytes] = fast.at(-1) ?? [0];
    // The disk slows to a tenth: one sample later the rate has moved only part of the way.
    const slow = fed([...fast, [lastBytes + 0.5 * MIB, 2050]]);
    const rate = currentRate(slow) ?? 0;
    expect(rate).toBeLessThan(100 * MIB);
    expect(rate).toBeGreaterThan(90 * MIB);
    // After several time constants at the new speed it has arrived.
    let estimate = slow;
    let bytes = lastBytes + 0.5 * MIB;
    for (let at = 2100; at <= 2050 + 6 * RATE_SMOOTHING_MS; at += 50) {
      bytes += 0.5 * MIB;
      estimate = updateRateEstimate(estimate, bytes, at);
    }
    expect((currentRate(estimate) ?? 0) / (10 * MIB)).toBeCloseTo(1, 1);
  });

  it('keeps the first time of two samples in one millisecond, and starts afresh going back', () => {
    const once = fed([
      [MIB, 0],
      [2 * MIB, 10],
    ]);
    expect(updateRateEstimate(once, 3 * MIB, 10)).toBe(once);
    const restarted = updateRateEstimate(once, 0.5 * MIB, 20);
    expect(restarted).toEqual({ startedAt: 20, lastAt: 20, lastBytes: 0.5 * MIB, smoothed: null });
  });

  it('answers no rate for a stalled calculation', () => {
    const stalled = fed([
      [MIB, 0],
      [MIB, 400],
      [MIB, 800],
    ]);
    expect(currentRate(stalled)).toBeNull();
    expect(remainingMs(stalled, 10 * MIB)).toBeNull();
  });
});

describe('the time remaining', () => {
  it('is unknown until the calculation has been watched for a while', () => {
    expect(remainingMs(fed(steady(0, REMAINING_MIN_ELAPSED_MS - 50)), 1000 * MIB)).toBeNull();
  });

  it('is what is left at the smoothed rate', () => {
    const estimate = fed(steady(0, 2000));
    const left = 1000 * MIB - (estimate?.lastBytes ?? 0);
    expect(remainingMs(estimate, 1000 * MIB)).toBeCloseTo((left / (100 * MIB)) * 1000, 0);
  });

  it('is unknown once nothing is left, or without a total', () => {
    const estimate = fed(steady(0, 2000));
    expect(remainingMs(estimate, estimate?.lastBytes ?? 0)).toBeNull();
    expect(remainingMs(estimate, Number.NaN)).toBeNull();
  });
});
