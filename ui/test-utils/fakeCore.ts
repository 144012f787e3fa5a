// A stand-in core for the page's calculations, answering through the test's native bridge: each
// call waits until the test answers it, so a test decides when and how the core replies.

import { act } from '@testing-library/react';
import { nativeBridge } from './nativeBridge';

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
  openedPaths: { paths: { path: string; kind: string }[]; compare?: boolean }[];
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
  const bridge = nativeBridge();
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
      bridge.deliver(call.args[key], message);
    },
  };
  bridge.invoke.mockImplementation((cmd: string, args: Record<string, unknown> = {}) => {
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
  return core;
}
