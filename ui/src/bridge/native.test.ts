import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  appConfig,
  createChannel,
  invoke,
  listenDragDropEvents,
  osInfo,
  type TarnvellNative,
} from './native';

function installBridge(overrides: Partial<TarnvellNative> = {}): TarnvellNative {
  const native: TarnvellNative = {
    invoke: vi.fn(async () => 'answer'),
    Channel: class {
      readonly id = 7;
    } as unknown as TarnvellNative['Channel'],
    listen: vi.fn(() => () => {}),
    os: {
      platform: 'linux',
      arch: 'x86_64',
      family: 'unix',
      version: '6.1',
      type: 'Linux',
      exeExtension: '',
      eol: '\n',
    },
    ...overrides,
  };
  window.__TARNVELL__ = native;
  return native;
}

afterEach(() => {
  delete window.__TARNVELL__;
});

describe('native bridge', () => {
  it('rejects commands and answers neutral values outside the application', async () => {
    await expect(invoke('is_flatpak')).rejects.toThrow('The native bridge is not available');
    expect(osInfo()).toBeNull();
    expect(() => createChannel(() => {})).toThrow();
    expect(typeof listenDragDropEvents(() => {})).toBe('function');
  });

  it('forwards commands, channels and events to the injected bridge', async () => {
    const native = installBridge();
    await expect(invoke('plugin:app|version')).resolves.toBe('answer');
    expect(native.invoke).toHaveBeenCalledWith('plugin:app|version', undefined);
    expect(createChannel(() => {}).id).toBe(7);
    listenDragDropEvents(() => {});
    expect(native.listen).toHaveBeenCalledWith('drag-drop', expect.any(Function));
    expect(osInfo()?.arch).toBe('x86_64');
  });

  it.each([
    ['outside the application', undefined, { updateEndpoint: '', websiteUrl: '', licenseUrl: '' }],
    [
      'from the build',
      { updateEndpoint: 'https://u.example/v', websiteUrl: 'https://w.example/', licenseUrl: '' },
      { updateEndpoint: 'https://u.example/v', websiteUrl: 'https://w.example/', licenseUrl: '' },
    ],
    [
      'with anything but text read as unset',
      { updateEndpoint: 7, websiteUrl: null },
      { updateEndpoint: '', websiteUrl: '', licenseUrl: '' },
    ],
  ])("reads the program's settings %s", (_label, config, expected) => {
    if (config !== undefined) installBridge({ config });
    expect(appConfig()).toEqual(expected);
  });

  it('turns a synchronous throw of the bridge into a rejection', async () => {
    installBridge({
      invoke: () => {
        throw new Error('boom');
      },
    });
    await expect(invoke('is_flatpak')).rejects.toThrow('boom');
  });
});
