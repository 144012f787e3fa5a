import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, render, screen } from '../../test-utils/render';
import type { HashProgress } from '../bridge/commands';
import type { FilesProgress } from '../bridge/filesCommands';
import { FilesProgressContext } from '../state/files/contexts';
import { HashProgressContext } from '../state/hash/contexts';
import { VerifyProgressContext } from '../state/verify/contexts';
import { ProgressRow } from './ProgressRow';
import { PROGRESS_FRAME_MS, STRIPE_STEP_PX } from './useProgressFrames';

const MIB = 1024 * 1024;
const TOTAL = 1000 * MIB;

const at = (bytes: number): HashProgress => ({
  bytesProcessed: bytes,
  totalBytes: TOTAL,
  percentage: (bytes / TOTAL) * 100,
});

function Row({ progress }: { progress: HashProgress | null }) {
  return (
    <HashProgressContext.Provider value={progress}>
      <ProgressRow run="file" cancelling={false} onCancel={() => {}} />
    </HashProgressContext.Provider>
  );
}

/** Renders the row, then hands it one message every 50 ms as the core does, at 100 MiB/s. */
function running() {
  const view = render(<Row progress={{ bytesProcessed: 0, totalBytes: 0, percentage: 0 }} />);
  let bytes = 0;
  return {
    /** Lets `ms` pass in steps of 50 ms, with a message at each. */
    advance(ms: number) {
      for (let passed = 0; passed < ms; passed += 50) {
        bytes += 5 * MIB;
        act(() => vi.advanceTimersByTime(50));
        view.rerender(<Row progress={at(bytes)} />);
      }
    },
    message(progress: HashProgress) {
      view.rerender(<Row progress={progress} />);
    },
  };
}

const text = (id: string) => screen.queryByTestId(id)?.textContent ?? null;
const stripes = () =>
  (screen.getByRole('progressbar') as HTMLElement).style.backgroundPosition || '0px 0';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] });
});
afterEach(() => {
  vi.useRealTimers();
});

describe('ProgressRow of one file', () => {
  it('shows the first message at once, and what follows at most once per frame', () => {
    const row = running();
    row.message(at(10 * MIB));
    expect(text('progress-bytes')).toBe('10.0 MB / 1000 MB');
    expect(text('progress-percent')).toBe('1%');

    // A message right after a frame waits for the next one; the bar holds the last drawn value.
    row.message(at(20 * MIB));
    expect(text('progress-bytes')).toBe('10.0 MB / 1000 MB');
    act(() => vi.advanceTimersByTime(PROGRESS_FRAME_MS));
    expect(text('progress-bytes')).toBe('20.0 MB / 1000 MB');
    expect(screen.getByRole('progressbar')).toHaveAttribute('aria-valuenow', '2');
  });

  it('changes the bar width without a transition', () => {
    running();
    expect(
      screen.getByTestId('progress-bar').style.getPropertyValue('--progress-transition-duration'),
    ).toBe('0ms');
  });

  it('shows the rate and then the time remaining once they mean something', () => {
    const row = running();
    row.advance(100);
    expect(text('progress-rate')).toBeNull();
    expect(text('progress-remaining')).toBeNull();

    row.advance(700);
    expect(text('progress-rate')).toBe('100 MB/s');
    expect(text('progress-remaining')).toBeNull();

    row.advance(1000);
    expect(text('progress-rate')).toBe('100 MB/s');
    // 1000 MiB at 100 MiB/s, of which 1.8 s have gone.
    expect(text('progress-remaining')).toBe('9 s left');
  });

  it('moves the stripes one step per frame', () => {
    running();
    const before = stripes();
    act(() => vi.advanceTimersByTime(PROGRESS_FRAME_MS));
    expect(stripes()).toBe(`${STRIPE_STEP_PX}px 0px`);
    expect(stripes()).not.toBe(before);
    act(() => vi.advanceTimersByTime(PROGRESS_FRAME_MS));
    expect(stripes()).toBe(`${2 * STRIPE_STEP_PX}px 0px`);
  });

  it('keeps the stripes still when the system asks for less motion', () => {
    const original = window.matchMedia;
    window.matchMedia = ((query: string) => ({
      ...original(query),
      matches: query.includes('prefers-reduced-motion'),
    })) as typeof window.matchMedia;
    try {
      const row = running();
      act(() => vi.advanceTimersByTime(5 * PROGRESS_FRAME_MS));
      expect(stripes()).toBe('0px 0px');
      // Nothing moves, so a message after a quiet spell is drawn at once.
      row.message(at(10 * MIB));
      expect(text('progress-bytes')).toBe('10.0 MB / 1000 MB');
      expect(stripes()).toBe('0px 0px');
    } finally {
      window.matchMedia = original;
    }
  });
});

const MANY = (over: Partial<FilesProgress>): FilesProgress => ({
  filesDone: 3,
  filesTotal: 4,
  bytesDone: 10,
  bytesTotal: 19,
  listingDone: true,
  elapsedMs: 400,
  percentage: 52.5,
  bytesPerSecond: 25,
  remainingMs: 1200,
  ...over,
});

const MANY_RUNS = [
  ['many files', 'files', FilesProgressContext],
  ['verification', 'verify', VerifyProgressContext],
] as const;

describe('ProgressRow of a run over many files', () => {
  it.each(MANY_RUNS)(
    'shows files done of the total and the bytes of the %s',
    (_name, run, source) => {
      render(
        <source.Provider value={MANY({ listingDone: false })}>
          <ProgressRow run={run} cancelling={false} onCancel={() => {}} />
        </source.Provider>,
      );
      expect(screen.getByTestId('files-progress')).toBeInTheDocument();
      // The walk still counts: the total is not final yet.
      expect(text('files-progress-counts')).toBe('3 of 4… files');
      expect(text('progress-bytes')).toBe('10 B / 19 B');
      expect(text('progress-percent')).toBe('52%');
      expect(screen.getByTestId('files-cancel-button')).toHaveTextContent('Cancel');
    },
  );

  it('measures rate and time left itself, not from the core’s figures, and says no time left while the walk counts', () => {
    let bytes = 0;
    const at = (listingDone: boolean) => {
      bytes += 5 * MIB;
      return MANY({ bytesDone: bytes, bytesTotal: TOTAL, listingDone, remainingMs: 1 });
    };
    const view = render(
      <FilesProgressContext.Provider value={at(false)}>
        <ProgressRow run="files" cancelling={false} onCancel={() => {}} />
      </FilesProgressContext.Provider>,
    );
    const advance = (ms: number, listingDone: boolean) => {
      for (let passed = 0; passed < ms; passed += 50) {
        act(() => vi.advanceTimersByTime(50));
        view.rerender(
          <FilesProgressContext.Provider value={at(listingDone)}>
            <ProgressRow run="files" cancelling={false} onCancel={() => {}} />
          </FilesProgressContext.Provider>,
        );
      }
    };
    expect(text('progress-remaining')).toBeNull();
    advance(1500, false);
    expect(text('progress-rate')).toBe('100 MB/s');
    expect(text('progress-remaining')).toBeNull();
    advance(300, true);
    expect(text('progress-remaining')).toMatch(/^\d+ s left$/);
  });

  it('follows its own run only', () => {
    render(
      <FilesProgressContext.Provider value={MANY({ filesDone: 1 })}>
        <VerifyProgressContext.Provider value={MANY({ filesDone: 2 })}>
          <ProgressRow run="verify" cancelling onCancel={() => {}} />
        </VerifyProgressContext.Provider>
      </FilesProgressContext.Provider>,
    );
    expect(text('files-progress-counts')).toBe('2 of 4 files');
    expect(screen.getByTestId('files-cancel-button')).toBeDisabled();
  });
});
