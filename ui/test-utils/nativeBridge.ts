// The page's one stand-in for the bridge the native core injects at document start
// (window.__TARNVELL__). setup.ts installs a fresh one before every test and takes it away after,
// so the page's own bridge modules run unchanged against it and no test replaces a module.
//
// A call nobody answers stays pending, as it would while the core works; a test says how the
// core answers (fakeCore, fakeNative, or the invoke mock itself), sends the core's events (emit)
// and its messages on channels the page made (deliver).

import { act } from '@testing-library/react';
import { type Mock, vi } from 'vitest';

type Native = NonNullable<Window['__TARNVELL__']>;

export type NativeEvent = 'drag-drop' | 'open-paths';

type Listener = (payload: unknown) => void;

export interface FakeBridge {
  /** The core's commands; unanswered unless the test gives it an implementation. */
  readonly invoke: Mock<(cmd: string, args?: Record<string, unknown>) => Promise<unknown>>;
  /** Subscribes to one of the core's events; a test may make it fail. */
  readonly listen: Mock<(event: NativeEvent, handler: Listener) => () => void>;
  /** The operating-system information the core injects; none by default. */
  os: Native['os'] | undefined;
  /** The build's settings the core injects; none by default, which reads as empty texts. */
  config: Native['config'];
  /** Sends one of the core's events to every listener the page has. */
  emit(event: NativeEvent, payload?: unknown): void;
  listenerCount(event: NativeEvent): number;
  /** Delivers a message on a channel the page passed as a command argument. */
  deliver(channel: unknown, message: unknown): void;
}

let installed: FakeBridge | null = null;

function createBridge(): FakeBridge {
  const listeners = new Map<NativeEvent, Set<Listener>>();
  const channels = new Map<unknown, Listener>();
  let nextChannel = 1;

  class Channel {
    readonly id = nextChannel++;

    constructor(onmessage: Listener) {
      channels.set(this, onmessage);
    }
  }

  const subscribe = (event: NativeEvent, handler: Listener) => {
    const set = listeners.get(event) ?? new Set<Listener>();
    listeners.set(event, set);
    set.add(handler);
    return () => {
      set.delete(handler);
    };
  };

  return {
    invoke: vi.fn(() => new Promise<unknown>(() => {})),
    listen: vi.fn(subscribe),
    os: undefined,
    config: undefined,
    Channel,
    emit(event, payload) {
      act(() => {
        for (const handler of [...(listeners.get(event) ?? [])]) handler(payload);
      });
    },
    listenerCount: (event) => listeners.get(event)?.size ?? 0,
    deliver(channel, message) {
      const onmessage = channels.get(channel);
      act(() => onmessage?.(message));
    },
  } as FakeBridge;
}

/** Puts a fresh bridge on the window, as the core does before the page starts. */
export function installNativeBridge(): FakeBridge {
  installed = createBridge();
  window.__TARNVELL__ = installed as unknown as Native;
  return installed;
}

/** Takes the bridge away: the page runs as it would outside the application. */
export function removeNativeBridge(): void {
  delete window.__TARNVELL__;
}

/** The bridge installed for the running test. */
export function nativeBridge(): FakeBridge {
  if (installed === null) throw new Error('no native bridge: test-utils/setup.ts installs it');
  return installed;
}
