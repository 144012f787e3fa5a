import { describe, expect, it } from 'vitest';
import { formatMessage } from './formatMessage';

describe('formatMessage', () => {
  it('fills every named placeholder', () => {
    expect(
      formatMessage('{len} hex characters ({algos})', { len: 64, algos: 'SHA-256, BLAKE3' }),
    ).toBe('64 hex characters (SHA-256, BLAKE3)');
  });

  it('inserts values literally', () => {
    expect(formatMessage('Match found: {x}', { x: "$& $' $$" })).toBe("Match found: $& $' $$");
  });

  it('leaves unknown placeholders alone', () => {
    expect(formatMessage('Version {x}', {})).toBe('Version {x}');
  });
});
