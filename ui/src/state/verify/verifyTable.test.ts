import { describe, expect, it } from 'vitest';
import { VerifyTable } from './verifyTable';

const entry = (line: number, path: string, candidates = ['SHA-256']) => ({
  line,
  path,
  expected: 'a'.repeat(64),
  format: 'gnu' as const,
  source: 'name' as const,
  candidates,
});

function listed(table: VerifyTable) {
  table.apply({
    kind: 'listed',
    list: '/isos/SHA256SUMS',
    folder: '/isos',
    offset: 0,
    entries: [
      { ...entry(1, 'a'), lenient: true },
      entry(2, 'b'),
      entry(4, 'c', ['SHA-256', 'BLAKE3']),
      entry(5, 'd'),
      entry(6, 'e'),
    ],
    unreadable: [{ line: 3, reason: 'Not a checksum line' }],
  });
}

describe('VerifyTable', () => {
  it('keeps who signed the list apart from its rows, until the next run', () => {
    const table = new VerifyTable();
    expect(table.signatures).toBeNull();
    const good = {
      kind: 'openpgpDetached' as const,
      state: 'good' as const,
      signaturePath: '/isos/SHA256SUMS.gpg',
      signedPath: '/isos/SHA256SUMS',
      signer: 'Alice <alice@example.org>',
      fingerprint: 'A'.repeat(40),
      created: 1,
      signatureCount: 1,
    };
    table.apply({ kind: 'signatures', checks: [good] });
    listed(table);
    expect(table.signatures).toEqual([good]);
    expect(table.rows).toHaveLength(5);
    table.reset();
    expect(table.signatures).toBeNull();
  });

  it('counts verdicts as they come and lists the problems', () => {
    const table = new VerifyTable();
    listed(table);
    expect(table.counts.pending).toBe(5);
    expect(table.lenientLines).toBe(1);
    expect(table.unreadableLines).toEqual([{ line: 3, reason: 'Not a checksum line' }]);
    table.apply({
      kind: 'verdicts',
      rows: [
        { index: 0, verdict: 'ok', algorithm: 'SHA-256', actual: 'a'.repeat(64) },
        { index: 1, verdict: 'mismatch', algorithm: 'SHA-256', actual: 'b'.repeat(64) },
        { index: 2, verdict: 'ok', algorithm: 'BLAKE3', actual: 'a'.repeat(64) },
        { index: 3, verdict: 'missing', algorithm: 'SHA-256', reason: 'No such file' },
        // A second verdict for a row, or one for no row, changes nothing.
        { index: 3, verdict: 'ok', algorithm: 'SHA-256' },
        { index: 99, verdict: 'ok', algorithm: 'SHA-256' },
      ],
    });
    expect(table.counts).toMatchObject({ pending: 1, ok: 2, mismatch: 1, missing: 1 });
    expect(table.rows[2]?.algorithm).toBe('BLAKE3');
    expect(table.problemIndexes()).toEqual([1, 3]);

    table.markUnfinished();
    expect(table.counts).toMatchObject({ pending: 0, notChecked: 1 });
    expect(table.problemIndexes()).toEqual([1, 3, 4]);
  });

  it('names an unsupported algorithm as the list does, and counts it among the problems', () => {
    const table = new VerifyTable();
    table.apply({
      kind: 'listed',
      list: '/isos/CHECKSUMS',
      folder: '/isos',
      offset: 0,
      entries: [{ ...entry(1, 'a', []), unsupported: 'XXH64' }, entry(2, 'b')],
      unreadable: [],
    });
    expect(table.rows[0]?.algorithm).toBe('XXH64');
    table.apply({
      kind: 'verdicts',
      rows: [
        { index: 0, verdict: 'unsupported', algorithm: 'XXH64' },
        { index: 1, verdict: 'ok', algorithm: 'SHA-256', actual: 'a'.repeat(64) },
      ],
    });
    expect(table.counts).toMatchObject({ pending: 0, ok: 1, unsupported: 1 });
    expect(table.problemIndexes()).toEqual([0]);
  });

  it('tells its readers of every change and forgets everything on reset', () => {
    const table = new VerifyTable();
    let calls = 0;
    const stop = table.subscribe(() => {
      calls += 1;
    });
    listed(table);
    table.reset();
    expect(calls).toBe(2);
    expect(table.rows).toEqual([]);
    expect(table.list).toBeNull();
    expect(table.unreadableLines).toEqual([]);
    stop();
  });
});
