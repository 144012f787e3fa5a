// Names the common cause behind a failure's text, so the error dialog can say in the user's
// language what happened and what to do, above the core's own words. The texts classified are
// the core's ("Failed to open file: No such file or directory (os error 2)") and the update
// check's ("TimeoutError: The operation timed out."); anything else has no named cause.

import type { MessageKey } from '../i18n/locales/en';

export type ErrorCause =
  'missing' | 'permission' | 'notRegular' | 'changed' | 'diskFull' | 'offline';

/** The explanation of each cause, by localization key. */
export const ERROR_CAUSE_MESSAGES: Readonly<Record<ErrorCause, MessageKey>> = {
  missing: 'errorCauseMissing',
  permission: 'errorCausePermission',
  notRegular: 'errorCauseNotRegular',
  changed: 'errorCauseChanged',
  diskFull: 'errorCauseDiskFull',
  offline: 'errorCauseOffline',
};

// Linux error numbers as the core writes them, " (os error N)".
const CAUSE_BY_OS_ERROR: Readonly<Record<number, ErrorCause>> = {
  1: 'permission', // EPERM
  2: 'missing', // ENOENT
  13: 'permission', // EACCES
  20: 'missing', // ENOTDIR: a folder on the way is a file now
  21: 'notRegular', // EISDIR
  28: 'diskFull', // ENOSPC
  122: 'diskFull', // EDQUOT: the user's share of the disk is used up
};

const OS_ERROR = /\(os error (\d+)\)/;

// How the web view words a request that never reached the version service, and the update
// check's own time-out.
const UNREACHABLE = [
  /^TimeoutError:/,
  /^TypeError: (Load failed|Failed to fetch|NetworkError)/i,
  /could not connect|connection refused|could not resolve|error resolving|network is unreachable|network connection was lost|hostname could not be found|host not found/i,
];

export function errorCauseOf(text: string | null | undefined): ErrorCause | null {
  if (!text) return null;
  if (text.includes('changed while it was read')) return 'changed';
  if (
    text.includes('Selected path is a directory, not a file') ||
    text.includes('is not a regular file')
  ) {
    return 'notRegular';
  }
  const osError = OS_ERROR.exec(text);
  if (osError !== null) return CAUSE_BY_OS_ERROR[Number(osError[1])] ?? null;
  return UNREACHABLE.some((pattern) => pattern.test(text)) ? 'offline' : null;
}
