// A stand-in core for the page's calculations: each call waits until the test answers it, so a
// test decides when and how the core replies. Needs the test file's vi.mock of the bridge.

import { act } from '@testing-library/react';
import { vi } from 'vitest';
import { createChannel, invoke, type NativeChannel } from '../src/bridge/native';

export interface PendingCall {
  cmd: string;
  args: Record<string, unknown>;
  resolve: (answer: unknown) => void;
  reject: (reason: unknown) => void;
}

export interface FakeCore {
  calls: PendingCall[];
  cancels: [string, unknown][];
  /** What take_opened_paths answers next, oldest first; null when empty. */
  openedPaths: { paths: string[] }[];
  /** The newest pending call of a command; fails the test when there is none. */
  last(cmd: string): PendingCall;
  count(cmd: string): number;
  answer(call: PendingCall, value: unknown): Promise<void>;
  fail(call: PendingCall, message: string): Promise<void>;
  progress(call: PendingCall, message: unknown): void;
  /** Delivers a message on the channel the call passed as `key`. */
  send(call: PendingCall, key: string, message: unknown): void;
}

/**
 * Calls wait until the test answers them; the sandbox query, cancels and the opened paths
 * answer at once.
 */
export function installFakeCore(): FakeCore {
  const channels = new Map<NativeChannel, (message: unknown) => void>();
  let nextChannel = 1;
  const core: FakeCore = {
    calls: [],
    cancels: [],
    openedPaths: [],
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
      core.send(call, 'onProgress', message);
    },
    send(call, key, message) {
      const deliver = channels.get(call.args[key] as NativeChannel);
      act(() => deliver?.(message));
    },
  };
  vi.mocked(invoke).mockImplementation((cmd: string, args: Record<string, unknown> = {}) => {
    if (cmd === 'is_flatpak') return Promise.resolve(false);
    if (cmd === 'take_opened_paths') return Promise.resolve(core.openedPaths.shift() ?? null);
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
