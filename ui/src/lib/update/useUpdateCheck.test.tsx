import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeNative } from '../../../test-utils/fakeNative';
import { act, renderHook, waitFor } from '../../../test-utils/render';
import { serviceAnswer } from '../../../test-utils/versionService';
import { UPDATE_TIMEOUT_MS } from './fetchUpdateInfo';
import { useUpdateCheck } from './useUpdateCheck';

const fetchMock = vi.fn<typeof fetch>();

function hangUntilAborted() {
  fetchMock.mockImplementation(
    (_url, init) =>
      new Promise((_, reject) => {
        init?.signal?.addEventListener('abort', () => reject(init.signal?.reason));
      }),
  );
}

beforeEach(() => {
  fakeNative();
  fetchMock.mockReset();
  vi.stubGlobal('fetch', fetchMock);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('useUpdateCheck', () => {
  it('delivers the check result and clears loading', async () => {
    fetchMock.mockResolvedValue(serviceAnswer({ semver: '3.0.0' }));
    const { result } = renderHook(() => useUpdateCheck());
    await act(() => result.current.checkUpdates());
    expect(result.current.loading).toBe(false);
    expect(result.current.error).toBeNull();
    expect(result.current.result).toMatchObject({ updateAvailable: false, version: '3.0.0' });
  });

  it('starts one check for two quick calls', async () => {
    hangUntilAborted();
    const { result, unmount } = renderHook(() => useUpdateCheck());
    act(() => {
      void result.current.checkUpdates();
      void result.current.checkUpdates();
    });
    expect(result.current.loading).toBe(true);
    await waitFor(() => expect(fetchMock).toHaveBeenCalledTimes(1));
    unmount();
  });

  it('reports an HTTP failure with its kind', async () => {
    fetchMock.mockResolvedValue(serviceAnswer({}, 500));
    const { result } = renderHook(() => useUpdateCheck());
    await act(() => result.current.checkUpdates());
    expect(result.current.error).toBe('Error: HTTP 500');
    expect(result.current.result).toBeNull();
  });

  it('reports a time-out after ten seconds', async () => {
    vi.useFakeTimers();
    hangUntilAborted();
    const { result } = renderHook(() => useUpdateCheck());
    let done: Promise<void> = Promise.resolve();
    act(() => {
      done = result.current.checkUpdates();
    });
    await act(() => vi.advanceTimersByTimeAsync(UPDATE_TIMEOUT_MS));
    await act(() => done);
    expect(result.current.error).toBe('TimeoutError: The operation timed out.');
    expect(result.current.loading).toBe(false);
  });

  it('clears the previous outcome when a new check starts', async () => {
    fetchMock.mockResolvedValueOnce(serviceAnswer({}, 404));
    const { result } = renderHook(() => useUpdateCheck());
    await act(() => result.current.checkUpdates());
    expect(result.current.error).toBe('Error: HTTP 404');
    hangUntilAborted();
    act(() => {
      void result.current.checkUpdates();
    });
    expect(result.current.error).toBeNull();
    expect(result.current.loading).toBe(true);
  });

  it('cancels the request when the page goes away', async () => {
    hangUntilAborted();
    const { result, unmount } = renderHook(() => useUpdateCheck());
    let done: Promise<void> = Promise.resolve();
    act(() => {
      done = result.current.checkUpdates();
    });
    await waitFor(() => expect(fetchMock).toHaveBeenCalled());
    unmount();
    expect(fetchMock.mock.calls[0]?.[1]?.signal?.aborted).toBe(true);
    await done;
  });

  it('sets and clears its fields on request', () => {
    const { result } = renderHook(() => useUpdateCheck());
    act(() => result.current.setError('Error: no handler'));
    expect(result.current.error).toBe('Error: no handler');
    act(() => result.current.clearError());
    expect(result.current.error).toBeNull();
  });
});
