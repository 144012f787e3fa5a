import { describe, expect, it, vi } from 'vitest';
import { FilesTable } from './filesTable';

const A = 'a'.repeat(64);
const B = 'b'.repeat(64);

function listed(algorithms: string[] = ['SHA-256']) {
  return {
    kind: 'listed' as const,
    root: '/home/ann/photos',
    algorithms,
    offset: 0,
    entries: [
      { path: 'a.jpg', size: 3, status: 'queued' as const },
      { path: 'copy/a.jpg', size: 3, status: 'queued' as const },
      { path: 'b.jpg', size: 3, status: 'queued' as const },
      {
        path: 'pipe',
        size: 0,
        status: 'skipped' as const,
        skip: 'fifo' as const,
        reason: 'Named pipe',
      },
      { path: 'third a.jpg', size: 3, status: 'queued' as const },
      { path: 'gone', size: 9, status: 'queued' as const },
    ],
  };
}

describe('FilesTable', () => {
  it('lists the entries, then fills in the finished rows and counts them', () => {
    const table = new FilesTable();
    const listener = vi.fn();
    table.subscribe(listener);
    table.apply(listed());
    expect(table.root).toBe('/home/ann/photos');
    expect(table.counts).toMatchObject({ listed: 6, queued: 5, skipped: 1 });
    table.apply({
      kind: 'hashed',
      rows: [
        { index: 2, bytes: 3, hashes: [B] },
        { index: 5, error: 'Failed to open file: No such file or directory (os error 2)' },
      ],
    });
    expect(table.rows[2]).toMatchObject({ status: 'hashed', hashes: [B] });
    expect(table.rows[5]).toMatchObject({
      status: 'failed',
      reason: expect.stringContaining('os error 2'),
    });
    expect(table.counts).toMatchObject({ queued: 3, hashed: 1, failed: 1 });
    expect(listener).toHaveBeenCalledTimes(2);
    expect(table.version).toBe(2);
  });

  it('groups identical files by size and strongest digest, whatever order they finish in', () => {
    const table = new FilesTable();
    table.apply(listed());
    table.apply({ kind: 'hashed', rows: [{ index: 4, bytes: 3, hashes: [A] }] });
    expect(table.rows[4]?.group).toBeUndefined();
    table.apply({
      kind: 'hashed',
      rows: [
        { index: 0, bytes: 3, hashes: [A] },
        { index: 2, bytes: 3, hashes: [B] },
        { index: 1, bytes: 3, hashes: [A] },
      ],
    });
    expect([0, 1, 4].map((i) => table.rows[i]?.group)).toEqual([1, 1, 1]);
    expect(table.rows[2]?.group).toBeUndefined();
    expect(table.counts.identical).toBe(3);
    expect(table.identicalIndexes()).toEqual([0, 1, 4]);
    expect([0, 1, 2, 4].map((i) => table.twinsOf(i))).toEqual([2, 2, 0, 2]);
  });

  it('puts the group that wastes the most space first and sums up the duplicates', () => {
    const table = new FilesTable();
    table.apply(listed());
    table.apply({
      kind: 'hashed',
      rows: [
        // Three copies of 10 bytes waste 20; two of 100 bytes waste 100.
        { index: 0, bytes: 10, hashes: [A] },
        { index: 1, bytes: 100, hashes: [B] },
        { index: 2, bytes: 10, hashes: [A] },
        { index: 3, bytes: 100, hashes: [B] },
        { index: 4, bytes: 10, hashes: [A] },
      ],
    });
    expect(table.identicalIndexes()).toEqual([1, 3, 0, 2, 4]);
    expect(table.duplicateSummary()).toEqual({ files: 5, groups: 2, wastedBytes: 120 });
    table.reset();
    expect(table.duplicateSummary()).toEqual({ files: 0, groups: 0, wastedBytes: 0 });
  });

  it('keys on the strongest digest computed, or on all of them when all are short', () => {
    const strong = new FilesTable();
    strong.apply(listed(['CRC32', 'SHA-512', 'MD5']));
    strong.apply({
      kind: 'hashed',
      rows: [
        { index: 0, bytes: 3, hashes: ['00000000', 'f'.repeat(128), '1'.repeat(32)] },
        // Another CRC32 and MD5 but the same SHA-512 cannot happen; the SHA-512 decides.
        { index: 1, bytes: 3, hashes: ['11111111', 'f'.repeat(128), '2'.repeat(32)] },
      ],
    });
    expect(strong.rows[1]?.group).toBe(1);

    const weak = new FilesTable();
    weak.apply(listed(['CRC32', 'XXH3-64']));
    weak.apply({
      kind: 'hashed',
      rows: [
        { index: 0, bytes: 3, hashes: ['00000000', '0123456789abcdef'] },
        { index: 1, bytes: 3, hashes: ['00000000', 'fedcba9876543210'] },
      ],
    });
    expect(weak.rows[1]?.group).toBeUndefined();
  });

  it('marks what a cancel left waiting, and lists the problem rows', () => {
    const table = new FilesTable();
    table.apply(listed());
    table.apply({ kind: 'hashed', rows: [{ index: 0, bytes: 3, hashes: [A] }] });
    table.markUnfinished();
    expect(table.counts).toMatchObject({ queued: 0, notHashed: 4, hashed: 1 });
    expect(table.problemIndexes()).toEqual([1, 2, 3, 4, 5]);
    table.reset();
    expect(table.rows).toEqual([]);
    expect(table.counts.listed).toBe(0);
  });
});
