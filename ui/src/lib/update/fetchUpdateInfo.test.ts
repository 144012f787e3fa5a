import { afterEach, describe, expect, it, vi } from 'vitest';
import { nativeBridge } from '../../../test-utils/nativeBridge';
import { failureText } from './failureText';
import {
  FALLBACK_VERSION,
  type FetchUpdateInfoOptions,
  fetchUpdateInfo,
  UPDATE_TIMEOUT_MS,
  type UpdateFetch,
  type UpdateResponse,
} from './fetchUpdateInfo';

function response(body: unknown, status = 200, statusText = 'OK'): UpdateResponse {
  const text = typeof body === 'string' ? body : JSON.stringify(body);
  return { status, statusText, text: () => Promise.resolve(text) };
}

function serving(body: unknown, status?: number, statusText?: string) {
  return vi.fn<UpdateFetch>(() => Promise.resolve(response(body, status, statusText)));
}

/** A request facility that answers only when its signal fires, as fetch does. */
function hanging() {
  return vi.fn<UpdateFetch>(
    (_url, { signal }) =>
      new Promise((_, reject) => {
        signal.addEventListener('abort', () => reject(signal.reason));
      }),
  );
}

const linuxBuild = {
  name: 'linux',
  arch: 'x86_64',
  downloadUrl: 'https://downloads.example/tarnvell.deb',
  infoUrl: 'https://www.example/release-notes',
};

function check(fetchImpl: UpdateFetch, options: FetchUpdateInfoOptions = {}) {
  return fetchUpdateInfo({
    getVersion: () => Promise.resolve('3.0.0'),
    getPlatform: () => 'linux',
    getArch: () => 'x86_64',
    fetchImpl,
    endpoint: 'https://updates.example/api/v1/version/guid',
    ...options,
  });
}

afterEach(() => {
  vi.useRealTimers();
});

describe('fetchUpdateInfo', () => {
  it('sends one plain GET to the endpoint', async () => {
    const fetchImpl = serving({ semver: '3.0.0' });
    await check(fetchImpl);
    expect(fetchImpl).toHaveBeenCalledTimes(1);
    const [url, init] = fetchImpl.mock.calls[0] ?? [];
    expect(url).toBe('https://updates.example/api/v1/version/guid');
    expect(init?.method).toBe('GET');
    expect(Object.keys(init ?? {}).sort()).toEqual(['method', 'signal']);
  });

  it('offers a newer version with sanitised links and the service text as shown', async () => {
    const info = await check(
      serving({
        semver: ' v3.0.1 ',
        platforms: [{ ...linuxBuild, downloadUrl: 'HTTPS://Downloads.Example:443/tarnvell.deb' }],
      }),
    );
    expect(info).toEqual({
      updateAvailable: true,
      platformSupported: true,
      downloadUrl: 'https://downloads.example/tarnvell.deb',
      infoUrl: 'https://www.example/release-notes',
      version: 'v3.0.1',
    });
  });

  it.each([
    ['3.0', '3.0'],
    ['3.0.0+build.7', '3.0.0+build.7'],
    ['2.9.9', '2.9.9'],
    [' v3.0.0 ', 'v3.0.0'],
    ['3.x.0', '3.x.0'],
  ])('reports no update for service version %j', async (semver, version) => {
    const info = await check(serving({ semver, platforms: [linuxBuild] }));
    expect(info).toEqual({
      updateAvailable: false,
      platformSupported: true,
      downloadUrl: null,
      infoUrl: null,
      version,
    });
  });

  // An answer that names no version cannot say this one is current: the check failed.
  it.each([
    [{}],
    [[]],
    [[1, 2]],
    [null],
    ['"3.1.0"'],
    [{ semver: null }],
    [{ semver: '' }],
    [{ semver: '   ' }],
    [{ semver: 3.1 }],
    [{ semver: true }],
    [{ semver: ['3.1.0'] }],
    [{ semver: { major: 3 } }],
    [{ semver: 'latest' }],
    [{ semver: 'v' }],
    [{ version: '3.1.0' }],
  ])('fails on the answer %j, which carries no version', async (body) => {
    const getPlatform = vi.fn(() => 'linux');
    const failure = await check(serving(body), { getPlatform }).catch((error: unknown) => error);
    expect(failureText(failure)).toBe('Error: The version service answered without a version.');
    expect(getPlatform).not.toHaveBeenCalled();
  });

  it('fails without a request in a build without a version service', async () => {
    const fetchImpl = serving({ semver: '3.1.0' });
    const failure = await check(fetchImpl, { endpoint: '' }).catch((error: unknown) => error);
    expect(failureText(failure)).toBe('Error: This build has no version service to ask.');
    expect(fetchImpl).not.toHaveBeenCalled();
  });

  it("asks the build's own version service unless told otherwise", async () => {
    const fetchImpl = serving({ semver: '3.0.0' });
    nativeBridge().config = { updateEndpoint: 'https://own.example/api/v1/version/id' };
    await check(fetchImpl, { endpoint: undefined });
    expect(fetchImpl.mock.calls[0]?.[0]).toBe('https://own.example/api/v1/version/id');
  });

  it('does not ask for platform or architecture when there is no update', async () => {
    const getPlatform = vi.fn(() => 'linux');
    await check(serving({ semver: '3.0.0' }), { getPlatform });
    expect(getPlatform).not.toHaveBeenCalled();
  });

  it.each([
    ['only another platform', [{ ...linuxBuild, name: 'windows' }]],
    ['only unusable links', [{ ...linuxBuild, downloadUrl: 'ftp://x.example/a', infoUrl: 'x' }]],
    ['no platforms', undefined],
  ])('reports no build with %s', async (_label, platforms) => {
    const info = await check(serving({ semver: '3.1.0', platforms }));
    expect(info).toEqual({
      updateAvailable: false,
      platformSupported: false,
      downloadUrl: null,
      infoUrl: null,
      version: '3.1.0',
    });
  });

  it('keeps a usable link when the other one is unusable', async () => {
    const info = await check(
      serving({ semver: '3.1.0', platforms: [{ ...linuxBuild, downloadUrl: 'javascript:x' }] }),
    );
    expect(info).toMatchObject({ updateAvailable: true, downloadUrl: null });
    expect(info.infoUrl).toBe('https://www.example/release-notes');
  });

  it('offers the universal build when the exact one has only an ftp link', async () => {
    const info = await check(
      serving({
        semver: '3.1.0',
        platforms: [
          { name: 'linux', arch: 'x64', downloadUrl: 'ftp://x.example/a' },
          { name: 'linux', arch: 'universal', downloadUrl: 'https://x.example/u' },
        ],
      }),
    );
    expect(info.downloadUrl).toBe('https://x.example/u');
  });

  it('goes on with the built-in version when the version query fails or is empty', async () => {
    for (const getVersion of [() => Promise.reject(new Error('no')), () => '', () => '  ']) {
      const info = await check(serving({ semver: '3.0.0' }), { getVersion });
      expect(info).toMatchObject({ updateAvailable: false, version: FALLBACK_VERSION });
      const newer = await check(serving({ semver: '3.0.1', platforms: [linuxBuild] }), {
        getVersion,
      });
      expect(newer.updateAvailable).toBe(true);
    }
  });

  it('treats a failing platform or architecture lookup as empty names', async () => {
    const info = await check(serving({ semver: '3.1.0', platforms: [linuxBuild] }), {
      getArch: () => {
        throw new Error('no os info');
      },
    });
    expect(info).toMatchObject({ updateAvailable: false, platformSupported: false });
  });

  it.each([
    [404, 'Not Found', 'Error: Not Found'],
    [503, '', 'Error: HTTP 503'],
    [199, '', 'Error: HTTP 199'],
    [300, 'Multiple Choices', 'Error: Multiple Choices'],
  ])('fails on status %d', async (status, statusText, text) => {
    const failure = await check(serving({ semver: '9.0.0' }, status, statusText)).catch(
      (error: unknown) => error,
    );
    expect(failureText(failure)).toBe(text);
  });

  it('fails on a body that is not JSON', async () => {
    const failure = await check(serving('<html>')).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(SyntaxError);
  });

  it('passes a request failure on', async () => {
    const fetchImpl = vi.fn<UpdateFetch>(() => Promise.reject(new TypeError('Load failed')));
    await expect(check(fetchImpl)).rejects.toThrow('Load failed');
  });

  it('passes a request facility that throws at once on as a failure', async () => {
    const fetchImpl = vi.fn<UpdateFetch>(() => {
      throw new TypeError('bad');
    });
    await expect(check(fetchImpl)).rejects.toThrow('bad');
  });

  it('times out after ten seconds with a TimeoutError', async () => {
    vi.useFakeTimers();
    const fetchImpl = hanging();
    const outcome = check(fetchImpl).catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(UPDATE_TIMEOUT_MS - 1);
    expect(fetchImpl.mock.calls[0]?.[1].signal.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(failureText(await outcome)).toBe('TimeoutError: The operation timed out.');
  });

  it('times out even when the request facility ignores the signal', async () => {
    vi.useFakeTimers();
    const fetchImpl = vi.fn<UpdateFetch>(() => new Promise(() => {}));
    const outcome = check(fetchImpl).catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(UPDATE_TIMEOUT_MS);
    expect(failureText(await outcome)).toBe('TimeoutError: The operation timed out.');
  });

  it('counts the time-out from the start, including a slow version query', async () => {
    vi.useFakeTimers();
    const outcome = check(serving({ semver: '3.0.0' }), {
      getVersion: () => new Promise(() => {}),
    }).catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(UPDATE_TIMEOUT_MS);
    expect(failureText(await outcome)).toBe('TimeoutError: The operation timed out.');
  });

  it('releases its timer when it ends', async () => {
    vi.useFakeTimers();
    await check(serving({ semver: '3.0.0' }));
    expect(vi.getTimerCount()).toBe(0);
    await check(serving('nope')).catch(() => {});
    expect(vi.getTimerCount()).toBe(0);
  });

  it('is cancelled by the caller', async () => {
    vi.useFakeTimers();
    const controller = new AbortController();
    const fetchImpl = hanging();
    const outcome = check(fetchImpl, { signal: controller.signal }).catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(100);
    controller.abort();
    const failure = await outcome;
    expect(failure).toMatchObject({ name: 'AbortError' });
    expect(fetchImpl.mock.calls[0]?.[1].signal.aborted).toBe(true);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('sends nothing when the caller has cancelled already', async () => {
    const controller = new AbortController();
    controller.abort();
    const fetchImpl = serving({ semver: '3.1.0' });
    await expect(check(fetchImpl, { signal: controller.signal })).rejects.toMatchObject({
      name: 'AbortError',
    });
    expect(fetchImpl).not.toHaveBeenCalled();
  });
});
