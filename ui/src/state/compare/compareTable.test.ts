import { describe, expect, it, vi } from 'vitest';
import type { CompareResultMessage } from '../../bridge/compareCommands';
import { CompareTable } from './compareTable';

const A = 'a'.repeat(64);
const B = 'b'.repeat(64);

function listed(mode: 'folders' | 'list' = 'folders'): CompareResultMessage {
  return {
    kind: 'listed',
    mode,
    left: '/home/ann/photos',
    right: mode === 'list' ? '/home/ann/photos/SHA256SUMS' : '/backup/photos',
    algorithms: ['BLAKE3'],
    offset: 0,
    entries: [
      { path: 'a.jpg', sides: 'both', leftSize: 3, rightSize: 3 },
      { path: 'b.jpg', sides: 'both', leftSize: 3, rightSize: 4 },
      { path: 'new/c.jpg', sides: 'right', rightSize: 5 },
      { path: 'old/c.jpg', sides: 'left', leftSize: 5 },
      { path: 'only.txt', sides: 'left', leftSize: 1 },
      { path: 'pipe', sides: 'right' },
    ],
  };
}

const compared: CompareResultMessage = {
  kind: 'compared',
  rows: [
    { index: 0, verdict: 'same', algorithm: 'BLAKE3' },
    {
      index: 1,
      verdict: 'different',
      algorithm: 'BLAKE3',
      leftDigest: A,
      rightDigest: B,
      firstDifference: 2,
    },
    { index: 5, verdict: 'skipped', algorithm: 'BLAKE3', side: 'right', reason: 'Named pipe' },
  ],
};

describe('CompareTable', () => {
  it('lists each path waiting, then gives each its verdict once and counts them', () => {
    const table = new CompareTable();
    const listener = vi.fn();
    table.subscribe(listener);
    table.apply(listed());
    expect(table.mode).toBe('folders');
    expect(table.right).toBe('/backup/photos');
    expect(table.counts.pending).toBe(6);
    table.apply(compared);
    // A verdict given twice counts once.
    table.apply({ kind: 'compared', rows: [{ index: 0, verdict: 'different', algorithm: 'X' }] });
    expect(table.rows[0]?.status).toBe('same');
    expect(table.rows[1]).toMatchObject({ status: 'different', leftDigest: A, firstDifference: 2 });
    expect(table.counts).toMatchObject({ pending: 3, same: 1, different: 1, skipped: 1 });
    expect(listener).toHaveBeenCalledTimes(3);
  });

  it('counts a move once though it has a row on each side', () => {
    const table = new CompareTable();
    table.apply(listed());
    table.apply({
      kind: 'compared',
      rows: [
        {
          index: 2,
          verdict: 'moved',
          algorithm: 'BLAKE3',
          other: 3,
          side: 'right',
          rightDigest: A,
        },
        { index: 3, verdict: 'moved', algorithm: 'BLAKE3', other: 2, side: 'left', leftDigest: A },
      ],
    });
    expect(table.counts.moved).toBe(2);
    expect(table.moves).toBe(1);
    expect(table.rows[3]?.other).toBe(2);
  });

  it('shows every row but the same ones as the differences, and marks what a cancel left', () => {
    const table = new CompareTable();
    table.apply(listed());
    table.apply(compared);
    expect(table.indexesIn('all')).toBeNull();
    expect(table.indexesIn('differences')).toEqual([1, 5]);
    table.markUnfinished();
    expect(table.counts).toMatchObject({ pending: 0, notCompared: 3 });
    expect(table.indexesIn('differences')).toEqual([1, 2, 3, 4, 5]);
    table.reset();
    expect(table.rows).toEqual([]);
    expect(table.mode).toBeNull();
  });

  it.each<[string, CompareResultMessage[], 'folders' | 'list', boolean, boolean]>([
    ['nothing hashed but the differences', [compared], 'folders', false, false],
    [
      'every file hashed',
      [
        {
          kind: 'compared',
          rows: [
            { index: 0, verdict: 'same', algorithm: 'BLAKE3', leftDigest: A, rightDigest: A },
            {
              index: 1,
              verdict: 'different',
              algorithm: 'BLAKE3',
              leftDigest: A,
              rightDigest: B,
            },
            { index: 2, verdict: 'onlyRight', algorithm: 'BLAKE3', rightDigest: B },
            { index: 3, verdict: 'onlyLeft', algorithm: 'BLAKE3', leftDigest: B },
            { index: 4, verdict: 'failed', algorithm: 'BLAKE3', side: 'left', reason: 'EIO' },
          ],
        },
      ],
      'folders',
      true,
      true,
    ],
    ['a checksum list has no list of its own to give', [], 'list', false, false],
  ])('a side has every digest for its list: %s', (_what, messages, mode, left, right) => {
    const table = new CompareTable();
    table.apply(listed(mode));
    for (const message of messages) table.apply(message);
    expect(table.sideHasEveryDigest('left')).toBe(left);
    expect(table.sideHasEveryDigest('right')).toBe(right);
  });
});
