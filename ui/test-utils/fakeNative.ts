// The shell facilities the update check and the about and settings pages use, answered at once
// through the test's native bridge, with the operating system and the build's settings it injects.

import type { NativeAppConfig } from '../src/bridge/native';
import { nativeBridge } from './nativeBridge';

export type { NativeAppConfig };

export interface NativeFake {
  version?: () => Promise<unknown>;
  flatpak?: () => Promise<unknown>;
  openUrl?: (url: string) => Promise<unknown>;
  /** The core writing the file managers' copy of their settings; answers the file's path. */
  saveFileManagerSettings?: (args: Record<string, unknown>) => Promise<unknown>;
  platform?: string;
  arch?: string;
  /** The build's settings; by default a build with a version service and both links. */
  config?: Partial<NativeAppConfig>;
}

/** The settings of a build that names every service, as the tests' default. */
export const FAKE_BUILD: NativeAppConfig = {
  updateEndpoint: 'https://updates.example/api/v1/version/guid',
  websiteUrl: 'https://maker.example/',
  licenseUrl: 'https://maker.example/licenses/gpl-3.0.pdf',
};

/** The settings of a build configured without any service, as the Debian package is. */
export const BARE_BUILD: NativeAppConfig = {
  updateEndpoint: '',
  websiteUrl: '',
  licenseUrl: '',
};

/** Answers the bridge commands the update check and its pages use; anything else rejects. */
export function fakeNative({
  version = () => Promise.resolve('3.0.0'),
  flatpak = () => Promise.resolve(false),
  openUrl = () => Promise.resolve(null),
  saveFileManagerSettings = () => Promise.resolve('/home/user/.config/tarnvell/file-manager.conf'),
  platform = 'linux',
  arch = 'x86_64',
  config = {},
}: NativeFake = {}) {
  const bridge = nativeBridge();
  const invoke = bridge.invoke;
  invoke.mockReset();
  invoke.mockImplementation((cmd: string, args?: Record<string, unknown>) => {
    switch (cmd) {
      case 'plugin:app|version':
        return version();
      case 'is_flatpak':
        return flatpak();
      case 'plugin:opener|open_url':
        return openUrl(String(args?.url));
      case 'save_file_manager_settings':
        return saveFileManagerSettings(args ?? {});
      default:
        return Promise.reject(new Error(`unexpected command ${cmd}`));
    }
  });
  bridge.os = {
    platform,
    arch,
    family: 'unix',
    version: '6.1',
    type: 'Linux',
    exeExtension: '',
    eol: '\n',
  };
  bridge.config = { ...FAKE_BUILD, ...config };
  return invoke;
}

/** The URLs handed to the system's opener so far. */
export function openedUrls(): string[] {
  return nativeBridge()
    .invoke.mock.calls.filter(([cmd]) => cmd === 'plugin:opener|open_url')
    .map(([, args]) => String(args?.url));
}
