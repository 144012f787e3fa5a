import { describe, expect, it, vi } from 'vitest';
import { CalculationTracker } from './CalculationTracker';

describe('CalculationTracker', () => {
  it('starts above the current time on a microsecond scale', () => {
    const now = Date.now();
    const tracker = new CalculationTracker(() => now + 10_000);
    expect(tracker.latestId).toBeGreaterThanOrEqual((now + 10_000) * 1000);
    expect(Number.isSafeInteger(tracker.latestId)).toBe(true);
    expect(tracker.activeId).toBeNull();
    expect(tracker.loading).toBe(false);
  });

  it('refuses a second start while one is in flight', () => {
    const tracker = new CalculationTracker();
    const start = tracker.latestId;
    expect(tracker.beginCalculation()).toBe(start + 1);
    expect(tracker.beginCalculation()).toBeNull();
    expect(tracker).toMatchObject({ latestId: start + 1, activeId: start + 1, loading: true });
  });

  it('consumes an id on every abandon and answers the running one', () => {
    const tracker = new CalculationTracker();
    const start = tracker.latestId;
    expect(tracker.abandonCalculation()).toBeNull();
    expect(tracker.beginCalculation()).toBe(start + 2);
    expect(tracker.abandonCalculation()).toBe(start + 2);
    expect(tracker).toMatchObject({ latestId: start + 3, activeId: null, loading: false });
  });

  it('accepts only the answer of the latest id', () => {
    const tracker = new CalculationTracker();
    const first = tracker.beginCalculation() ?? -1;
    tracker.abandonCalculation();
    const second = tracker.beginCalculation() ?? -1;
    expect(tracker.finishCalculation(first)).toBe(false);
    expect(tracker.loading).toBe(true);
    expect(tracker.isRunning(second)).toBe(true);
    expect(tracker.finishCalculation(second)).toBe(true);
    expect(tracker).toMatchObject({ activeId: null, loading: false });
    expect(tracker.isRunning(second)).toBe(false);
  });

  it('keeps ids strictly increasing across trackers created in sequence', () => {
    const frozen = () => 1_800_000_000_000;
    const earlier = new CalculationTracker(frozen);
    const ids = [earlier.beginCalculation(), earlier.abandonCalculation()];
    earlier.abandonCalculation();
    const later = new CalculationTracker(frozen);
    const next = later.beginCalculation();
    expect(next).not.toBeNull();
    expect(next).toBeGreaterThan(Math.max(earlier.latestId, ...ids.map((id) => id ?? 0)));
  });

  it('gives a reloaded document ids above every id of the one before', async () => {
    vi.resetModules();
    const before = await import('./CalculationTracker');
    const loadedAt = Date.now();
    const old = new before.CalculationTracker(() => loadedAt);
    for (let i = 0; i < 500; i += 1) {
      old.beginCalculation();
      old.abandonCalculation();
    }
    // A fresh module stands for the reloaded document: nothing of the old one survives but time.
    vi.resetModules();
    const after = await import('./CalculationTracker');
    const reloaded = new after.CalculationTracker(() => loadedAt + 1);
    expect(reloaded.beginCalculation()).toBeGreaterThan(old.latestId);
  });
});
