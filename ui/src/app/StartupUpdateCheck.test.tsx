import { StrictMode, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BARE_BUILD, fakeNative } from '../../test-utils/fakeNative';
import { act, render, screen, userEvent, waitFor } from '../../test-utils/render';
import { FakeStorage } from '../../test-utils/storage';
import { serviceAnswer } from '../../test-utils/versionService';
import { useSettingsActions } from '../state/settings';
import { StartupUpdateCheck } from './StartupUpdateCheck';

const fetchMock = vi.fn<typeof fetch>();

const NEWER = {
  semver: '3.1.0',
  platforms: [{ name: 'linux', arch: 'x64', downloadUrl: 'https://x.example/tarnvell.deb' }],
};

/** A sandbox answer the test releases when it wants the detection to finish. */
function pendingSandbox(isFlatpak = false) {
  let resolve = () => {};
  const answer = new Promise<unknown>((r) => {
    resolve = () => r(isFlatpak);
  });
  fakeNative({ flatpak: () => answer });
  return () => act(async () => resolve());
}

let setAutoUpdate: (value: boolean) => void = () => {};
function AutoUpdateSwitch() {
  setAutoUpdate = useSettingsActions().setAutoUpdate;
  return null;
}

let show: (value: boolean) => void = () => {};
function MountLater({ onUpdateAvailable }: { onUpdateAvailable: () => void }) {
  const [shown, setShown] = useState(false);
  show = setShown;
  return shown ? <StartupUpdateCheck onUpdateAvailable={onUpdateAvailable} /> : null;
}

function setup({ autoUpdate = 'true', hostsDialog = false } = {}) {
  const onUpdateAvailable = vi.fn();
  const storage = new FakeStorage({ autoUpdate });
  render(
    <>
      <AutoUpdateSwitch />
      <StartupUpdateCheck onUpdateAvailable={hostsDialog ? undefined : onUpdateAvailable} />
    </>,
    { storage },
  );
  return { onUpdateAvailable };
}

beforeEach(() => {
  fakeNative();
  fetchMock.mockReset();
  fetchMock.mockImplementation(() => Promise.resolve(serviceAnswer(NEWER)));
  vi.stubGlobal('fetch', fetchMock);
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('StartupUpdateCheck', () => {
  it('waits for the sandbox detection, then hands a found update to the shell', async () => {
    const resolveSandbox = pendingSandbox(false);
    const { onUpdateAvailable } = setup();
    await act(async () => {});
    expect(fetchMock).not.toHaveBeenCalled();
    await resolveSandbox();
    await waitFor(() => expect(onUpdateAvailable).toHaveBeenCalledTimes(1));
    expect(onUpdateAvailable.mock.calls[0]?.[0]).toMatchObject({
      updateAvailable: true,
      version: '3.1.0',
    });
    expect(fetchMock).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['inside a sandbox', { flatpak: () => Promise.resolve(true) }],
    ['in a build without a version service', { config: BARE_BUILD }],
  ])('sends no request %s', async (_label, fake) => {
    fakeNative(fake);
    setup();
    await act(async () => {});
    await act(async () => {});
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('sends no request when automatic checks are off', async () => {
    setup({ autoUpdate: 'false' });
    await act(async () => {});
    await act(async () => {});
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('keeps the setting as it stood at start for this run', async () => {
    const resolveSandbox = pendingSandbox(false);
    const { onUpdateAvailable } = setup({ autoUpdate: 'true' });
    act(() => setAutoUpdate(false));
    await resolveSandbox();
    await waitFor(() => expect(onUpdateAvailable).toHaveBeenCalledTimes(1));
  });

  it('does not start when the setting is switched on during the run', async () => {
    const resolveSandbox = pendingSandbox(false);
    setup({ autoUpdate: 'false' });
    act(() => setAutoUpdate(true));
    await resolveSandbox();
    await act(async () => {});
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it.each([
    ['no update', () => Promise.resolve(serviceAnswer({ semver: '3.0.0' }))],
    ['no build', () => Promise.resolve(serviceAnswer({ semver: '3.1.0', platforms: [] }))],
    ['a network failure', () => Promise.reject(new TypeError('Load failed'))],
    ['an HTTP failure', () => Promise.resolve(serviceAnswer({}, 500))],
    ['an answer without a version', () => Promise.resolve(serviceAnswer({ semver: null }))],
  ])('stays silent on %s', async (_label, answer) => {
    fetchMock.mockImplementation(answer);
    setup({ hostsDialog: true });
    await waitFor(() => expect(fetchMock).toHaveBeenCalledTimes(1));
    await act(async () => {});
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
  });

  it('is cancelled by a teardown and starts again on the next consideration', async () => {
    // The development double mount runs the effect, tears it down and runs it again; the
    // sandbox flag is resolved by then, so the first check starts and must be cancelled.
    const onUpdateAvailable = vi.fn();
    render(
      <StrictMode>
        <MountLater onUpdateAvailable={onUpdateAvailable} />
      </StrictMode>,
    );
    await act(async () => {});
    act(() => show(true));
    await waitFor(() => expect(onUpdateAvailable).toHaveBeenCalledTimes(1));
    const aborted = fetchMock.mock.calls.map(([, init]) => init?.signal?.aborted);
    expect(aborted).toEqual([true, false]);
  });

  it('cancels the request when the shell goes away', async () => {
    fetchMock.mockImplementation(() => new Promise(() => {}));
    const onUpdateAvailable = vi.fn();
    const { unmount } = render(<StartupUpdateCheck onUpdateAvailable={onUpdateAvailable} />);
    await waitFor(() => expect(fetchMock).toHaveBeenCalledTimes(1));
    unmount();
    expect(fetchMock.mock.calls[0]?.[1]?.signal?.aborted).toBe(true);
  });

  it('hosts its own update dialog and error dialog when the shell gives no handler', async () => {
    fakeNative({ openUrl: () => Promise.reject(new Error('no handler')) });
    setup({ hostsDialog: true });
    await userEvent.click(await screen.findByTestId('update-download'));
    expect(await screen.findByText('Error: no handler')).toBeInTheDocument();
    expect(screen.queryByText('Update available')).not.toBeInTheDocument();
  });
});
