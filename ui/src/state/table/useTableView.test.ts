import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { FilesTable } from '../files/filesTable';
import { VerifyTable } from '../verify/verifyTable';
import { TableStore } from './TableStore';
import { useTableView } from './useTableView';

/** The smallest table: numbers, shown all or only the even ones. */
class Numbers extends TableStore<number, 'all' | 'even', number[]> {
  reset(): void {
    this.rows = [];
    this.changed();
  }

  apply(values: number[]): void {
    this.rows.push(...values);
    this.changed();
  }

  markUnfinished(): void {
    // A number is settled as it arrives.
  }

  indexesIn(view: 'all' | 'even'): number[] | null {
    if (view === 'all') return null;
    return this.rows.flatMap((value, index) => (value % 2 === 0 ? [index] : []));
  }
}

describe('useTableView', () => {
  it('shows every row or a view of them, and follows rows changed in place', () => {
    const table = new Numbers();
    table.apply([1, 2, 3]);
    const { result, rerender } = renderHook(({ view }) => useTableView(table, view), {
      initialProps: { view: 'all' as 'all' | 'even' },
    });
    expect(result.current.rowCount).toBe(3);
    expect(result.current.rowAt(2)).toBe(3);

    rerender({ view: 'even' });
    expect(result.current.rowCount).toBe(1);
    expect([result.current.indexAt(0), result.current.rowAt(0)]).toEqual([1, 2]);
    expect(result.current.rowAt(1)).toBeUndefined();

    const before = result.current;
    act(() => table.apply([4, 6]));
    expect(result.current.version).toBe(before.version + 1);
    expect(result.current.rowCount).toBe(3);
    expect(result.current.indexAt(2)).toBe(4);
  });

  it('stops following the table once unmounted', () => {
    const table = new Numbers();
    let calls = 0;
    table.subscribe(() => {
      calls += 1;
    });
    const { unmount } = renderHook(() => useTableView(table, 'all'));
    unmount();
    table.apply([1]);
    expect(calls).toBe(1);
  });
});

function filesTable(): FilesTable {
  const table = new FilesTable();
  table.apply({
    kind: 'listed',
    root: '/photos',
    algorithms: ['SHA-256'],
    offset: 0,
    entries: [
      { path: 'pipe', size: 0, status: 'skipped', skip: 'fifo' },
      { path: 'a.jpg', size: 3, status: 'queued' },
      { path: 'copy of a.jpg', size: 3, status: 'queued' },
    ],
  });
  table.apply({
    kind: 'hashed',
    rows: [
      { index: 1, bytes: 3, hashes: ['a'.repeat(64)] },
      { index: 2, bytes: 3, hashes: ['a'.repeat(64)] },
    ],
  });
  return table;
}

function verifyTable(): VerifyTable {
  const table = new VerifyTable();
  const entry = (line: number, path: string) => ({
    line,
    path,
    expected: 'a'.repeat(64),
    format: 'gnu' as const,
    source: 'name' as const,
    candidates: ['SHA-256'],
  });
  table.apply({
    kind: 'listed',
    list: '/isos/SHA256SUMS',
    folder: '/isos',
    offset: 0,
    entries: [entry(1, 'good.iso'), entry(2, 'bad.iso')],
    unreadable: [],
  });
  table.apply({
    kind: 'verdicts',
    rows: [
      { index: 0, verdict: 'ok', algorithm: 'SHA-256' },
      { index: 1, verdict: 'mismatch', algorithm: 'SHA-256' },
    ],
  });
  return table;
}

describe('the views of the pages’ tables', () => {
  it.each([
    ['many files, all', () => filesTable().indexesIn('all'), null],
    ['many files, identical', () => filesTable().indexesIn('identical'), [1, 2]],
    ['many files, problems', () => filesTable().indexesIn('problems'), [0]],
    ['verification, all', () => verifyTable().indexesIn('all'), null],
    ['verification, problems', () => verifyTable().indexesIn('problems'), [1]],
  ])('%s', (_name, indexes, expected) => {
    expect(indexes()).toEqual(expected);
  });
});
