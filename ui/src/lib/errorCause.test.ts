import { describe, expect, it } from 'vitest';
import { en } from '../i18n/locales/en';
import { ERROR_CAUSE_MESSAGES, type ErrorCause, errorCauseOf } from './errorCause';

describe('errorCauseOf', () => {
  it.each<[string, ErrorCause | null]>([
    // The file task's texts.
    ['Failed to open file: No such file or directory (os error 2)', 'missing'],
    ['Failed to open file: Not a directory (os error 20)', 'missing'],
    ['Failed to open file: Permission denied (os error 13)', 'permission'],
    ['Failed to open file: Operation not permitted (os error 1)', 'permission'],
    ['Selected path is a directory, not a file', 'notRegular'],
    ['Selected path is not a regular file', 'notRegular'],
    ['Failed to read file: Is a directory (os error 21)', 'notRegular'],
    ['Failed to read file: the file changed while it was read', 'changed'],
    [
      'Failed to open file: the file changed while it was read (another file is at its path now)',
      'changed',
    ],
    // The verification's texts for a list it does not read.
    ['The checksum list is not a regular file: it is a named pipe', 'notRegular'],
    ['The checksum list is not a regular file: it is a kernel file', 'notRegular'],
    // The export's texts.
    ['Failed to write file: No space left on device (os error 28)', 'diskFull'],
    ['Failed to write file: Disk quota exceeded (os error 122)', 'diskFull'],
    ['Failed to create temporary file: Permission denied (os error 13)', 'permission'],
    // The update check's texts as the web view words them.
    ['TimeoutError: The operation timed out.', 'offline'],
    ['TypeError: Load failed', 'offline'],
    ['TypeError: Could not connect: Connection refused', 'offline'],
    ['TypeError: Error resolving “updates.example”: Name or service not known', 'offline'],
    // Failures without a common cause keep only their own text.
    ['Failed to read file: Input/output error (os error 5)', null],
    ['Failed to open file: File name too long (os error 36)', null],
    ['Hash task failed: worker ended abnormally', null],
    ['Error: Service Unavailable', null],
    ['Clipboard read is not available', null],
    // "(os error 13)" must not be read as error 1, nor error 2 as 28.
    ['Failed to open file: Key has been revoked (os error 128)', null],
    ['', null],
  ])('%j', (text, cause) => {
    expect(errorCauseOf(text)).toBe(cause);
  });

  it('has an explanation in the message tables for every cause', () => {
    for (const key of Object.values(ERROR_CAUSE_MESSAGES)) {
      expect(en[key]).toBeTruthy();
    }
  });
});
