// Test support for the update check's components. The test file itself must call
// vi.mock('<path to>/bridge/native') so that the functions configured here are the mocked ones.

import type { ReactElement, ReactNode } from 'react';
import { vi } from 'vitest';
import { render } from '../../../test-utils/render';
import { FakeStorage } from '../../../test-utils/storage';
import * as native from '../../bridge/native';
import { SettingsProvider } from '../../state/settings';

export interface NativeFake {
  version?: () => Promise<unknown>;
  flatpak?: () => Promise<unknown>;
  openUrl?: (url: string) => Promise<unknown>;
  platform?: string;
  arch?: string;
}

/** Answers the bridge commands the update check and its pages use; anything else rejects. */
export function fakeNative({
  version = () => Promise.resolve('3.0.0'),
  flatpak = () => Promise.resolve(false),
  openUrl = () => Promise.resolve(null),
  platform = 'linux',
  arch = 'x86_64',
}: NativeFake = {}) {
  const invoke = vi.mocked(native.invoke);
  invoke.mockReset();
  invoke.mockImplementation(((cmd: string, args?: Record<string, unknown>) => {
    switch (cmd) {
      case 'plugin:app|version':
        return version();
      case 'is_flatpak':
        return flatpak();
      case 'plugin:opener|open_url':
        return openUrl(String(args?.url));
      default:
        return Promise.reject(new Error(`unexpected command ${cmd}`));
    }
  }) as typeof native.invoke);
  vi.mocked(native.osInfo).mockReturnValue({
    platform,
    arch,
    family: 'unix',
    version: '6.1',
    type: 'Linux',
    exeExtension: '',
    eol: '\n',
  });
  return invoke;
}

/** The URLs handed to the system's opener so far. */
export function openedUrls(): string[] {
  return vi
    .mocked(native.invoke)
    .mock.calls.filter(([cmd]) => cmd === 'plugin:opener|open_url')
    .map(([, args]) => String(args?.url));
}

/** A version-service answer for a stubbed global fetch. */
export function serviceAnswer(body: unknown, status = 200): Response {
  return new Response(JSON.stringify(body), { status, statusText: status === 200 ? 'OK' : '' });
}

export function renderWithSettings(
  ui: ReactElement,
  {
    storage = new FakeStorage(),
    extra,
  }: { storage?: FakeStorage; extra?: (children: ReactNode) => ReactNode } = {},
) {
  const wrapper = ({ children }: { children: ReactNode }) => (
    <SettingsProvider storage={storage}>{extra ? extra(children) : children}</SettingsProvider>
  );
  return { storage, ...render(ui, { wrapper }) };
}
