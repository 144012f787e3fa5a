import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { IDLE_RUN, type RunRequest, type RunStreams, useStreamedRun } from './useStreamedRun';

interface Progress {
  done: number;
}

/** One command sent by a run: the test answers it and speaks on its channels. */
interface Sent {
  id: number;
  streams: RunStreams<Progress>;
  answer: (value: string) => Promise<void>;
  fail: (reason: unknown) => Promise<void>;
}

function harness(cancel = vi.fn((_id: number) => Promise.resolve())) {
  const view = renderHook(() => useStreamedRun<Progress>(cancel));
  const sent: Sent[] = [];
  const taken = { answers: [] as string[], results: [] as string[], failures: 0, starts: 0 };
  const now = () => view.result.current;
  const request = (): RunRequest<Progress, string> => ({
    starting: { done: 0 },
    onStart: () => {
      taken.starts += 1;
    },
    call: (id, streams) =>
      new Promise<string>((resolve, reject) => {
        sent.push({
          id,
          streams,
          answer: (value) =>
            act(async () => {
              resolve(value);
            }),
          fail: (reason) =>
            act(async () => {
              reject(reason);
            }),
        });
      }),
    onAnswer: (answer) => {
      taken.answers.push(answer);
    },
    onFailure: () => {
      taken.failures += 1;
    },
  });
  const start = () => {
    let settled: Promise<void> = Promise.resolve();
    act(() => {
      settled = now().run.start(request());
    });
    return settled;
  };
  /** The result handler the run's command was given, as a channel would call it. */
  const result = (at: Sent, message: string) =>
    act(() => at.streams.streamed((text: string) => taken.results.push(text))(message));
  const progress = (at: Sent, done: number) => act(() => at.streams.onProgress({ done }));
  return { view, now, sent, taken, cancel, start, result, progress };
}

describe('useStreamedRun', () => {
  it('shows progress while the run is in flight and takes its answer', async () => {
    const run = harness();
    const settled = run.start();
    const [sent] = run.sent;
    expect(run.now().status).toEqual({ loading: true, cancelling: false, error: null });
    expect(run.now().progress).toEqual({ done: 0 });
    expect(run.taken.starts).toBe(1);
    // A message changes the progress alone: what the page reads keeps its identity.
    const status = run.now().status;
    run.progress(sent as Sent, 5);
    expect(run.now().progress).toEqual({ done: 5 });
    expect(run.now().status).toBe(status);
    await sent?.answer('digests');
    await settled;
    expect(run.taken.answers).toEqual(['digests']);
    expect(run.now()).toMatchObject({ status: IDLE_RUN, progress: null });
    // A message that trails the answer must not bring a finished bar back.
    run.progress(sent as Sent, 6);
    expect(run.now().progress).toBeNull();
  });

  it('takes results that trail the answer until another run begins', async () => {
    const run = harness();
    run.start();
    const first = run.sent[0] as Sent;
    await first.answer('done');
    run.result(first, 'late row');
    run.start();
    run.result(first, 'row of the old run');
    run.result(run.sent[1] as Sent, 'row of the new run');
    expect(run.taken.results).toEqual(['late row', 'row of the new run']);
  });

  it('refuses a second start while one is in flight', async () => {
    const run = harness();
    run.start();
    await run.start();
    expect(run.sent).toHaveLength(1);
    expect(run.taken.starts).toBe(1);
  });

  it('abandons: a cancel goes out, and the answer, progress and results that follow are dropped', async () => {
    const run = harness();
    run.start();
    const sent = run.sent[0] as Sent;
    act(() => run.now().run.abandon());
    expect(run.cancel).toHaveBeenCalledWith(sent.id);
    expect(run.now()).toMatchObject({ status: IDLE_RUN, progress: null });
    run.progress(sent, 3);
    run.result(sent, 'row');
    await sent.answer('stale');
    expect(run.now().progress).toBeNull();
    expect(run.taken).toMatchObject({ answers: [], results: [] });

    // With nothing in flight an abandon still makes every later answer stale, but sends nothing.
    act(() => run.now().run.abandon());
    expect(run.cancel).toHaveBeenCalledTimes(1);
  });

  it('turns a failure into its text, unless the run was abandoned', async () => {
    const run = harness();
    run.start();
    await run.sent[0]?.fail(new Error('Hash task failed: out of memory'));
    expect(run.now().status).toEqual({
      loading: false,
      cancelling: false,
      error: 'Hash task failed: out of memory',
    });
    expect(run.taken.failures).toBe(1);
    act(() => run.now().run.setError(null));
    expect(run.now().status.error).toBeNull();

    run.start();
    act(() => run.now().run.abandon());
    await run.sent[1]?.fail('Cancelled');
    expect(run.now().status.error).toBeNull();
    expect(run.taken.failures).toBe(1);
  });

  it.each([
    ['answers', () => Promise.resolve()],
    ['rejects', () => Promise.reject(new Error('Failed to acquire cancellation lock'))],
    [
      'throws',
      () => {
        throw new Error('no bridge');
      },
    ],
  ])(
    'cancels the run in flight when the cancel %s, and lets its answer end it',
    async (_name, how) => {
      const run = harness(vi.fn(how));
      act(() => run.now().run.cancel());
      expect(run.cancel).not.toHaveBeenCalled();

      run.start();
      const sent = run.sent[0] as Sent;
      act(() => run.now().run.cancel());
      expect(run.cancel).toHaveBeenCalledWith(sent.id);
      expect(run.now().status).toMatchObject({ loading: true, cancelling: true });
      await sent.answer('cancelled');
      expect(run.taken.answers).toEqual(['cancelled']);
      expect(run.now().status).toEqual(IDLE_RUN);
    },
  );

  it('keeps its operations for the owner’s life', () => {
    const run = harness();
    const first = run.now().run;
    run.start();
    expect(run.now().run).toBe(first);
  });
});
