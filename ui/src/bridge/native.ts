// The one module that touches the bridge the native core injects into the page at document start.
// The other modules of this folder build the page's calls on it; nothing outside the folder imports
// it (the lint's import rule). Tests put a stand-in bridge on the window, not a stand-in module.

export type DragDropEventType = 'enter' | 'over' | 'drop' | 'leave';

export interface DragDropPayload {
  type: DragDropEventType;
  paths?: string[];
}

export interface NativeOsInfo {
  platform: string;
  arch: string;
  family: string;
  version: string;
  type: string;
  exeExtension: string;
  eol: string;
}

/** The program's settings for the page; an empty text means the build has none of it. */
export interface NativeAppConfig {
  updateEndpoint: string;
  websiteUrl: string;
  licenseUrl: string;
}

export interface NativeChannel {
  readonly id: number;
}

export interface TarnvellNative {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  Channel: new <T>(onmessage: (message: T) => void) => NativeChannel;
  listen(event: 'drag-drop', handler: (payload: DragDropPayload) => void): () => void;
  listen(event: 'open-paths', handler: (payload: unknown) => void): () => void;
  os: NativeOsInfo;
  config?: Partial<Record<keyof NativeAppConfig, unknown>>;
}

declare global {
  interface Window {
    __TARNVELL__?: TarnvellNative;
  }
}

const MISSING_BRIDGE = 'The native bridge is not available';

function bridge(): TarnvellNative | undefined {
  return typeof window === 'undefined' ? undefined : window.__TARNVELL__;
}

export function hasNativeBridge(): boolean {
  return bridge() !== undefined;
}

/** Calls a core command; rejects with an Error carrying the core's error text. */
export function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  const native = bridge();
  if (native === undefined) {
    return Promise.reject(new Error(MISSING_BRIDGE));
  }
  try {
    return native.invoke(cmd, args) as Promise<T>;
  } catch (error) {
    return Promise.reject(error);
  }
}

/** Creates a one-way channel to pass as a command argument; messages arrive in order. */
export function createChannel<T>(onmessage: (message: T) => void): NativeChannel {
  const native = bridge();
  if (native === undefined) {
    throw new Error(MISSING_BRIDGE);
  }
  return new native.Channel<T>(onmessage);
}

/** Subscribes to the window's drag-and-drop events; the answer ends the subscription. */
export function listenDragDropEvents(handler: (payload: DragDropPayload) => void): () => void {
  const native = bridge();
  if (native === undefined) {
    return () => {};
  }
  return native.listen('drag-drop', handler);
}

/** Subscribes to the core's word that paths wait to be opened; the answer ends it. */
export function listenOpenPathsEvents(handler: () => void): () => void {
  const native = bridge();
  if (native === undefined) {
    return () => {};
  }
  return native.listen('open-paths', () => handler());
}

/** The operating-system information the core injected, or null outside the application. */
export function osInfo(): NativeOsInfo | null {
  return bridge()?.os ?? null;
}

/**
 * The program's settings for the page, as the core injected them. Outside the application, and
 * for anything the core did not name as text, the empty text: the page then offers nothing that
 * would need it.
 */
export function appConfig(): NativeAppConfig {
  const config = bridge()?.config;
  const text = (value: unknown) => (typeof value === 'string' ? value : '');
  return {
    updateEndpoint: text(config?.updateEndpoint),
    websiteUrl: text(config?.websiteUrl),
    licenseUrl: text(config?.licenseUrl),
  };
}
