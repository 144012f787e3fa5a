// Test helpers for components and pages: the application's providers over in-memory storage,
// and a stand-in core behind the mocked bridge. Test files must mock '../bridge/native' (or the
// matching relative path) themselves, since vi.mock is hoisted per file.

import { MantineProvider } from '@mantine/core';
import { act, render } from '@testing-library/react';
import type { ReactElement, ReactNode } from 'react';
import { MemoryRouter } from 'react-router-dom';
import { vi } from 'vitest';
import { FakeStorage } from '../../test-utils/storage';
import { createChannel, invoke, type NativeChannel } from '../bridge/native';
import { HashProvider } from '../state/hash';
import { SettingsProvider } from '../state/settings';

// The kit's growing text area listens for web-font loads, which jsdom does not implement. (Its
// published build reads the environment as "development" even under test, so the kit's own
// test switch does not turn the growing off.)
if (typeof document !== 'undefined' && !('fonts' in document)) {
  Object.defineProperty(document, 'fonts', {
    configurable: true,
    value: { addEventListener: () => {}, removeEventListener: () => {} },
  });
}

export interface PendingCall {
  cmd: string;
  args: Record<string, unknown>;
  resolve: (answer: unknown) => void;
  reject: (reason: unknown) => void;
}

export interface FakeCore {
  calls: PendingCall[];
  cancels: [string, unknown][];
  /** The newest pending call of a command; fails the test when there is none. */
  last(cmd: string): PendingCall;
  count(cmd: string): number;
  answer(call: PendingCall, value: unknown): Promise<void>;
  fail(call: PendingCall, message: string): Promise<void>;
  progress(call: PendingCall, message: unknown): void;
}

/** Calls wait until the test answers them; the sandbox query and cancels answer at once. */
export function installFakeCore(): FakeCore {
  const channels = new Map<NativeChannel, (message: unknown) => void>();
  let nextChannel = 1;
  const core: FakeCore = {
    calls: [],
    cancels: [],
    last(cmd) {
      const call = core.calls.filter((c) => c.cmd === cmd).at(-1);
      if (!call) throw new Error(`${cmd} was not called`);
      return call;
    },
    count: (cmd) => core.calls.filter((c) => c.cmd === cmd).length,
    answer: (call, value) =>
      act(async () => {
        call.resolve(value);
      }),
    fail: (call, message) =>
      act(async () => {
        call.reject(new Error(message));
      }),
    progress(call, message) {
      const deliver = channels.get(call.args.onProgress as NativeChannel);
      act(() => deliver?.(message));
    },
  };
  vi.mocked(invoke).mockImplementation((cmd: string, args: Record<string, unknown> = {}) => {
    if (cmd === 'is_flatpak') return Promise.resolve(false);
    if (cmd.startsWith('cancel_')) {
      core.cancels.push([cmd, args.calcId]);
      return Promise.resolve(null);
    }
    return new Promise((resolve, reject) => {
      core.calls.push({ cmd, args, resolve, reject });
    });
  });
  vi.mocked(createChannel).mockImplementation(((onmessage: (message: unknown) => void) => {
    const channel = { id: nextChannel++ };
    channels.set(channel, onmessage);
    return channel;
  }) as typeof createChannel);
  return core;
}

export interface AppRenderOptions {
  storage?: FakeStorage;
  route?: string;
}

export function AppProviders({
  children,
  storage,
  route = '/',
}: {
  children: ReactNode;
  storage: FakeStorage;
  route?: string;
}) {
  return (
    <SettingsProvider storage={storage}>
      <HashProvider storage={storage}>
        <MantineProvider env="test">
          <MemoryRouter initialEntries={[route]}>{children}</MemoryRouter>
        </MantineProvider>
      </HashProvider>
    </SettingsProvider>
  );
}

/** Renders inside the settings and hash providers, the kit's provider and a memory router. */
export function renderWithApp(ui: ReactElement, options: AppRenderOptions = {}) {
  const storage = options.storage ?? new FakeStorage();
  const result = render(ui, {
    wrapper: ({ children }) => (
      <AppProviders storage={storage} route={options.route}>
        {children}
      </AppProviders>
    ),
  });
  return { storage, ...result };
}

/** Installs a clipboard on navigator for one test; returns it and its removal. */
export function installClipboard(initial = '', { readable = true } = {}) {
  const board = {
    content: initial,
    writeText: vi.fn(async (text: string) => {
      board.content = text;
    }),
    readText: readable ? vi.fn(async () => board.content) : undefined,
  };
  Object.defineProperty(navigator, 'clipboard', { value: board, configurable: true });
  return board;
}

export function removeClipboard() {
  Object.defineProperty(navigator, 'clipboard', { value: undefined, configurable: true });
}
