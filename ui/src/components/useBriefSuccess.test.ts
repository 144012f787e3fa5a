import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { COPY_FEEDBACK_MS, useBriefSuccess } from './useBriefSuccess';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
});
afterEach(() => {
  vi.useRealTimers();
});

function feedback() {
  const onError = vi.fn();
  const view = renderHook(() => useBriefSuccess(onError));
  return { onError, view, now: () => view.result.current };
}

/** An action the test settles by hand. */
function pending() {
  let settle = (_value: unknown) => {};
  let fail = (_reason: unknown) => {};
  const action = new Promise<unknown>((resolve, reject) => {
    settle = resolve;
    fail = reject;
  });
  return { action, settle, fail };
}

describe('useBriefSuccess', () => {
  it.each([
    ['a copy (its text)', 'ab12', true],
    ['a file written', true, true],
    ['a dismissed dialog', false, false],
  ])('shows the look after %s: %s', async (_name, outcome, shown) => {
    const { now, onError } = feedback();
    await act(async () => now().track(Promise.resolve(outcome)));
    expect(now().isShown()).toBe(shown);
    expect(onError).not.toHaveBeenCalled();
  });

  it('ends the look after COPY_FEEDBACK_MS, restarted by a new success', async () => {
    const { now } = feedback();
    await act(async () => now().track(Promise.resolve(true)));
    act(() => vi.advanceTimersByTime(COPY_FEEDBACK_MS - 100));
    await act(async () => now().track(Promise.resolve(true)));
    act(() => vi.advanceTimersByTime(COPY_FEEDBACK_MS - 1));
    expect(now().isShown()).toBe(true);
    act(() => vi.advanceTimersByTime(1));
    expect(now().isShown()).toBe(false);
  });

  it('shows the look for its own subject only', async () => {
    const { now } = feedback();
    const list = ['a'];
    await act(async () => now().track(Promise.resolve(true), list));
    expect(now().isShown(list)).toBe(true);
    expect(now().isShown(['a'])).toBe(false);
    expect(now().isShown()).toBe(false);
  });

  it('reports a failure with its text and shows no look', async () => {
    const { now, onError } = feedback();
    await act(async () =>
      now().track(Promise.reject(new Error('Clipboard write is not available'))),
    );
    expect(onError).toHaveBeenCalledWith('Clipboard write is not available');
    expect(now().isShown()).toBe(false);
  });

  it('runs one action alone: busy until it settles, a second start refused meanwhile', async () => {
    const { now } = feedback();
    const first = pending();
    const second = vi.fn(() => Promise.resolve(true));
    act(() => {
      now().runAlone(() => first.action);
      now().runAlone(second);
    });
    expect(second).not.toHaveBeenCalled();
    expect(now().busy).toBe(true);
    await act(async () => first.settle(true));
    expect(now()).toMatchObject({ busy: false });
    expect(now().isShown()).toBe(true);

    // A new start ends the look of the last one while it runs; nothing to do changes nothing.
    const third = pending();
    act(() => now().runAlone(() => third.action));
    expect(now().isShown()).toBe(false);
    await act(async () => third.fail(new Error('Disk full')));
    expect(now().busy).toBe(false);
    act(() => now().runAlone(() => null));
    expect(now().busy).toBe(false);
  });

  it('does nothing once its button is gone', async () => {
    const { view, onError } = feedback();
    const late = pending();
    const failing = pending();
    act(() => {
      view.result.current.runAlone(() => late.action);
      view.result.current.track(failing.action);
    });
    view.unmount();
    await act(async () => {
      late.settle(true);
      failing.fail(new Error('late'));
    });
    expect(onError).not.toHaveBeenCalled();
    expect(vi.getTimerCount()).toBe(0);
  });
});
