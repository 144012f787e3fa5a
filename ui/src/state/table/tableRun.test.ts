import { describe, expect, it, vi } from 'vitest';
import type { RunStreams } from '../run';
import { TableStore } from './TableStore';
import { type RunSummary, summaryOf, type TableRunAnswer, tableRun } from './tableRun';

/** A table that records what the run did to it. */
class Recorder extends TableStore<string, 'all', string> {
  log: string[] = [];

  reset(): void {
    this.log.push('reset');
  }

  apply(message: string): void {
    this.log.push(`apply ${message}`);
  }

  markUnfinished(): void {
    this.log.push('unfinished');
  }

  indexesIn(): null {
    return null;
  }
}

function request(totalsKnown: boolean) {
  const table = new Recorder();
  const summaries: RunSummary[] = [];
  const call = vi.fn(
    (
      _id: number,
      _onProgress: unknown,
      onResult: (message: string) => void,
    ): Promise<TableRunAnswer> => {
      onResult('listed');
      return Promise.resolve({ status: 'completed' });
    },
  );
  const built = tableRun(table, {
    totalsKnown,
    onStart: () => table.log.push('started'),
    call,
    onAnswer: (_answer, summary) => summaries.push(summary),
  });
  return { table, summaries, call, built };
}

describe('summaryOf', () => {
  it.each([
    ['completed', { status: 'completed', totalBytes: 10, elapsedMs: 4 }, [false, 10, 4]],
    ['cancelled', { status: 'cancelled', totalBytes: 3 }, [true, 3, 0]],
    [
      'numbers that are not',
      { status: 'completed', totalBytes: '10', elapsedMs: NaN },
      [false, 0, 0],
    ],
    ['no answer', null, [true, 0, 0]],
  ] as const)('%s', (_name, answer, [partial, totalBytes, elapsedMs]) => {
    expect(summaryOf(answer as never)).toEqual({ partial, totalBytes, elapsedMs });
  });
});

describe('tableRun', () => {
  it.each([
    [false, false],
    [true, true],
  ])('starts with totals known %s: listing done %s, and empties the table first', (known, done) => {
    const { table, built } = request(known);
    expect(built.starting).toMatchObject({ filesDone: 0, bytesTotal: 0, listingDone: done });
    built.onStart?.();
    expect(table.log).toEqual(['reset', 'started']);
  });

  it('streams the results into the table through the run’s filter', async () => {
    const { table, call, built } = request(false);
    const onProgress = vi.fn();
    const streams: RunStreams<never> = {
      onProgress,
      streamed: (handler) => (message) => handler(message),
    };
    await built.call(7, streams as never);
    expect(call).toHaveBeenCalledWith(7, onProgress, expect.any(Function));
    expect(table.log).toEqual(['apply listed']);
  });

  it.each([
    ['a completed run', { status: 'completed' }, []],
    ['a cancelled run', { status: 'cancelled' }, ['unfinished']],
  ])('marks what %s left waiting', (_name, answer, log) => {
    const { table, summaries, built } = request(false);
    built.onAnswer(answer as never);
    expect(table.log).toEqual(log);
    expect(summaries).toHaveLength(1);
  });

  it('marks what a failed run left waiting', () => {
    const { table, built } = request(false);
    built.onFailure?.();
    expect(table.log).toEqual(['unfinished']);
  });
});
