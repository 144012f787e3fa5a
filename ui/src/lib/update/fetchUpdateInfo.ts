// One check against the maker's version service. The check only reads: links it returns are
// handed to the system's handler by the caller, never followed here.

import { getArch, getPlatform, getUpdateEndpoint, getVersion } from '../../bridge/commands';
import { selectPlatformEntry } from './platform';
import { sanitizeUrl } from './sanitizeUrl';
import { isNewerVersion, toText } from './version';

/** The longest a check may take, counted from its start. */
export const UPDATE_TIMEOUT_MS = 10_000;

/** The version built into the web document, used when the shell cannot tell its own. */
export const FALLBACK_VERSION = __TARNVELL_VERSION__;

export const TIMEOUT_MESSAGE = 'The operation timed out.';

export const NO_SERVICE_MESSAGE = 'This build has no version service to ask.';

export const NO_VERSION_MESSAGE = 'The version service answered without a version.';

export interface UpdateInfo {
  updateAvailable: boolean;
  platformSupported: boolean;
  downloadUrl: string | null;
  infoUrl: string | null;
  version: string;
}

/** The part of a fetch response the check reads; the web view's own Response fits it. */
export interface UpdateResponse {
  readonly status: number;
  readonly statusText: string;
  text(): Promise<string>;
}

export type UpdateFetch = (
  url: string,
  init: { method: 'GET'; signal: AbortSignal },
) => Promise<UpdateResponse>;

export interface FetchUpdateInfoOptions {
  getVersion?: () => Promise<string> | string;
  getPlatform?: () => Promise<string> | string;
  getArch?: () => Promise<string> | string;
  fetchImpl?: UpdateFetch;
  signal?: AbortSignal;
  /** The version service address; the build's own unless a test points elsewhere. */
  endpoint?: string;
}

function timeoutError(): Error {
  return new DOMException(TIMEOUT_MESSAGE, 'TimeoutError');
}

function abortReason(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException('The operation was aborted.', 'AbortError');
}

/** Answers of a lookup that may throw, reject or answer nothing, as text ('' on failure). */
async function textOrEmpty(lookup: () => Promise<string> | string): Promise<string> {
  try {
    return toText(await lookup());
  } catch {
    return '';
  }
}

async function runningVersion(lookup: () => Promise<string> | string): Promise<string> {
  // An empty answer is as useless as a failed one: every service version would look newer.
  const version = (await textOrEmpty(lookup)).trim();
  return version === '' ? FALLBACK_VERSION : version;
}

/**
 * The service's version, trimmed, or null when it names none: not a text, or a text that does
 * not start with a number (after an optional "v"), which every comparison would read as 0.
 */
function versionText(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const text = value.trim();
  return /^[vV]?[0-9]/.test(text) ? text : null;
}

function notAvailable(version: string, platformSupported: boolean): UpdateInfo {
  return { updateAvailable: false, platformSupported, downloadUrl: null, infoUrl: null, version };
}

/**
 * Runs one check and answers what the service offers for this build; rejects on a network or
 * HTTP failure, an unreadable answer or one without a version, in a build without a service, on
 * the caller's cancellation, or after UPDATE_TIMEOUT_MS with a TimeoutError "The operation timed
 * out.".
 */
export async function fetchUpdateInfo(options: FetchUpdateInfoOptions = {}): Promise<UpdateInfo> {
  const lookupVersion = options.getVersion ?? getVersion;
  const lookupPlatform = options.getPlatform ?? getPlatform;
  const lookupArch = options.getArch ?? getArch;
  const request: UpdateFetch = options.fetchImpl ?? ((url, init) => globalThis.fetch(url, init));
  const endpoint = options.endpoint ?? getUpdateEndpoint();
  // The page offers no check in a build without a service; should one run anyway, it must not
  // ask the empty address, which is the document itself.
  if (endpoint === '') throw new Error(NO_SERVICE_MESSAGE);

  const controller = new AbortController();
  const combined = controller.signal;
  const timer = setTimeout(() => controller.abort(timeoutError()), UPDATE_TIMEOUT_MS);
  const forwardCallerAbort = () => {
    if (options.signal) controller.abort(abortReason(options.signal));
  };
  if (options.signal?.aborted) {
    forwardCallerAbort();
  } else {
    options.signal?.addEventListener('abort', forwardCallerAbort, { once: true });
  }

  // Every wait below is raced against the combined token, so a request facility or a version
  // query that ignores cancellation still cannot hold the check past its time-out.
  let stopListening = () => {};
  const aborted = new Promise<never>((_, reject) => {
    const onAbort = () => reject(abortReason(combined));
    if (combined.aborted) {
      onAbort();
      return;
    }
    combined.addEventListener('abort', onAbort, { once: true });
    stopListening = () => combined.removeEventListener('abort', onAbort);
  });
  aborted.catch(() => {});
  const untilAborted = <T>(work: Promise<T>): Promise<T> => Promise.race([work, aborted]);

  try {
    if (combined.aborted) throw abortReason(combined);
    const [current, response] = await untilAborted(
      Promise.all([
        runningVersion(lookupVersion),
        Promise.resolve().then(() => request(endpoint, { method: 'GET', signal: combined })),
      ]),
    );
    if (response.status < 200 || response.status > 299) {
      throw new Error(response.statusText || `HTTP ${response.status}`);
    }
    const document: unknown = JSON.parse(await untilAborted(response.text()));
    const record =
      typeof document === 'object' && document !== null && !Array.isArray(document)
        ? (document as Record<string, unknown>)
        : {};
    // An answer that names no version says nothing about this one: it is a failed check, not
    // "up to date".
    const semver = versionText(record.semver);
    if (semver === null) throw new Error(NO_VERSION_MESSAGE);

    if (!isNewerVersion(current, semver)) return notAvailable(semver, true);

    const [platform, arch] = await untilAborted(
      Promise.all([textOrEmpty(lookupPlatform), textOrEmpty(lookupArch)]),
    );
    const entry = selectPlatformEntry(record.platforms, platform, arch);
    if (entry === null) return notAvailable(semver, false);
    const downloadUrl = sanitizeUrl(entry.downloadUrl);
    const infoUrl = sanitizeUrl(entry.infoUrl);
    if (downloadUrl === null && infoUrl === null) return notAvailable(semver, false);
    return {
      updateAvailable: true,
      platformSupported: true,
      downloadUrl,
      infoUrl,
      version: semver,
    };
  } finally {
    clearTimeout(timer);
    stopListening();
    options.signal?.removeEventListener('abort', forwardCallerAbort);
  }
}
