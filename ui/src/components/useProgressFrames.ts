// What the progress row shows, redrawn at a low fixed rate instead of on every message.
//
// In the program's window every change on screen costs a frame: the web view rasterises and
// composites on the processor (there is no graphics card to hand it to), and that takes the very
// cores the hashing runs on. The core sends a message every 50 ms and the kit's bar adds a width
// transition and stripes moving at the display's rate, so the view drew without pause and slowed
// the calculation it showed by half. Here the row changes at most once per PROGRESS_FRAME_MS:
// the latest message, the rate and time remaining, and the stripes one step further, all in one
// frame. Messages in between only update the figures the next frame will show.

import { useReducedMotion } from '@mantine/hooks';
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { HashProgress } from '../bridge/commands';
import type { FilesProgress } from '../bridge/filesCommands';
import {
  currentRate,
  type RateEstimate,
  remainingMs,
  updateRateEstimate,
} from '../lib/progressRate';

/** The row's frame interval: four frames a second. */
export const PROGRESS_FRAME_MS = 250;
/** How far the stripes move per frame: a quarter of their 20 px period, so they clearly crawl. */
export const STRIPE_STEP_PX = 5;
const STRIPE_PERIOD_PX = 20;

/** What every run's progress gives the row, whichever command reports it. */
export interface RunProgress {
  bytesDone: number;
  bytesTotal: number;
  percentage: number;
  /** A run over many files: files done of the total, which grows while the walk still counts. */
  files?: { done: number; total: number; counting: boolean };
}

export function runProgressOf(progress: HashProgress | FilesProgress): RunProgress {
  if ('filesDone' in progress) {
    return {
      bytesDone: progress.bytesDone,
      bytesTotal: progress.bytesTotal,
      percentage: progress.percentage,
      files: {
        done: progress.filesDone,
        total: progress.filesTotal,
        counting: progress.listingDone === false,
      },
    };
  }
  return {
    bytesDone: progress.bytesProcessed,
    bytesTotal: progress.totalBytes,
    percentage: progress.percentage,
  };
}

export interface ProgressFrame {
  progress: RunProgress | null;
  /** Bytes per second, or null while unknown. */
  rate: number | null;
  /** Milliseconds still needed, or null while unknown (and while the walk still counts). */
  remainingMs: number | null;
  /** Horizontal position of the stripes in pixels. */
  stripeOffset: number;
}

/**
 * The frame to draw for the latest progress. `now` is the clock the rate is measured on; tests
 * hand in their own.
 */
export function useProgressFrames(
  progress: RunProgress | null,
  now: () => number = () => performance.now(),
): ProgressFrame {
  const reducedMotion = useReducedMotion();
  const [frame, setFrame] = useState<ProgressFrame>(() => ({
    progress,
    rate: null,
    remainingMs: null,
    stripeOffset: 0,
  }));
  // The drawing reads everything through these, so it stays one function for the row's life.
  const live = useRef({
    progress,
    shown: progress,
    estimate: null as RateEstimate | null,
    drawnAt: Number.NEGATIVE_INFINITY,
    still: reducedMotion,
    now,
    timer: undefined as ReturnType<typeof setTimeout> | undefined,
    mounted: false,
  });

  // One frame, then the next one PROGRESS_FRAME_MS later: a frame drawn early for a message
  // restarts the count, so two frames never come closer than that.
  const draw = useCallback(function drawFrame() {
    const state = live.current;
    clearTimeout(state.timer);
    if (!state.mounted) return;
    state.timer = setTimeout(drawFrame, PROGRESS_FRAME_MS);
    const shown = state.progress;
    const moved = !state.still;
    if (!moved && state.shown === shown) return;
    state.drawnAt = state.now();
    state.shown = shown;
    const rate = currentRate(state.estimate);
    // While the walk still finds files the total grows, and a time left would only shrink back.
    const left = shown?.files?.counting
      ? null
      : remainingMs(state.estimate, shown?.bytesTotal ?? 0);
    setFrame((previous) => ({
      progress: shown,
      rate,
      remainingMs: left,
      stripeOffset: moved ? (previous.stripeOffset + STRIPE_STEP_PX) % STRIPE_PERIOD_PX : 0,
    }));
  }, []);

  useLayoutEffect(() => {
    live.current.still = reducedMotion;
    live.current.now = now;
  });

  useEffect(() => {
    const state = live.current;
    state.mounted = true;
    state.timer = setTimeout(draw, PROGRESS_FRAME_MS);
    return () => {
      state.mounted = false;
      clearTimeout(state.timer);
    };
  }, [draw]);

  // Every message feeds the estimate; it is drawn at once only when the last frame is old enough,
  // which is always true for the first message after the row appeared.
  useLayoutEffect(() => {
    const state = live.current;
    if (state.progress === progress) return;
    state.progress = progress;
    state.estimate = updateRateEstimate(state.estimate, progress?.bytesDone ?? 0, state.now());
    if (state.now() - state.drawnAt >= PROGRESS_FRAME_MS) {
      draw();
    }
  }, [progress, draw]);

  return frame;
}
