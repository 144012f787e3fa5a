// The rows of a many-files calculation as they stream in: the listing first, then each finished
// file, in a TableStore (a folder may hold 100,000 files and a batch may finish thousands).
//
// Identical files are grouped as rows finish: equal size and equal strongest digest (or, when only
// short checksums were computed, all of them equal).

import type { FilesResultMessage, SkipKind } from '../../bridge/filesCommands';
import { TableStore } from '../table';

export type FileRowStatus = 'queued' | 'hashed' | 'failed' | 'skipped' | 'notHashed';

export interface FileRow {
  /** Relative to the table's root, in page form. */
  path: string;
  size: number;
  status: FileRowStatus;
  skip?: SkipKind;
  reason?: string;
  /** In the order of the table's `algorithms`. */
  hashes?: string[];
  /** The identical-files group, once another row with the same content has finished. */
  group?: number;
}

/** All rows, the rows with an identical twin, or those that failed, were skipped or left. */
export type FilesView = 'all' | 'identical' | 'problems';

export interface FileCounts {
  listed: number;
  queued: number;
  hashed: number;
  failed: number;
  skipped: number;
  notHashed: number;
  /** Rows that have an identical twin. */
  identical: number;
}

/** What the identical files amount to: how many, in how many groups, and the bytes beyond one copy each. */
export interface DuplicateSummary {
  files: number;
  groups: number;
  wastedBytes: number;
}

/** Strongest first: a digest of 128 bits or more makes equal content certain in practice. */
const IDENTITY_PREFERENCE = [
  'SHA-512',
  'SHA3-512',
  'BLAKE2b-512',
  'SHA-384',
  'SHA-256',
  'SHA3-256',
  'BLAKE3',
  'BLAKE2s-256',
  'SHA-224',
  'RIPEMD-160',
  'SHA-1',
  'MD5',
  'MD4',
];

const EMPTY_COUNTS: FileCounts = {
  listed: 0,
  queued: 0,
  hashed: 0,
  failed: 0,
  skipped: 0,
  notHashed: 0,
  identical: 0,
};

export class FilesTable extends TableStore<FileRow, FilesView, FilesResultMessage> {
  algorithms: string[] = [];
  /** The folder the rows' paths start from, in page form; null before the listing. */
  root: string | null = null;
  counts: FileCounts = { ...EMPTY_COUNTS };

  private members = new Map<string, number[]>();
  /** The rows of each group, by its number less one. */
  private groupRows: number[][] = [];
  private groups = 0;
  private identityColumn: number | null = null;

  reset(): void {
    this.rows = [];
    this.algorithms = [];
    this.root = null;
    this.counts = { ...EMPTY_COUNTS };
    this.members.clear();
    this.groupRows = [];
    this.groups = 0;
    this.identityColumn = null;
    this.changed();
  }

  apply(message: FilesResultMessage): void {
    if (message.kind === 'listed') {
      this.applyListed(message);
    } else if (message.kind === 'hashed') {
      this.applyHashed(message.rows);
    }
    this.changed();
  }

  /** After a cancel or a failure: the files still waiting will not be hashed. */
  markUnfinished(): void {
    let changed = false;
    for (const row of this.rows) {
      if (row.status === 'queued') {
        row.status = 'notHashed';
        this.counts.queued -= 1;
        this.counts.notHashed += 1;
        changed = true;
      }
    }
    if (changed) this.changed();
  }

  indexesIn(view: FilesView): number[] | null {
    if (view === 'identical') return this.identicalIndexes();
    if (view === 'problems') return this.problemIndexes();
    return null;
  }

  /**
   * Indexes of the rows that have a twin, group by group, the group that wastes the most space
   * first (its size times its copies beyond one), each group in list order.
   */
  identicalIndexes(): number[] {
    const groups = this.groupRows.map((indexes) => [...indexes].sort((a, b) => a - b));
    const wasted = (indexes: number[]) => this.wastedBy(indexes);
    groups.sort((a, b) => wasted(b) - wasted(a) || (a[0] ?? 0) - (b[0] ?? 0));
    return groups.flat();
  }

  /** How many other rows hold the same content as this one; 0 when none does. */
  twinsOf(index: number): number {
    const group = this.rows[index]?.group;
    return group === undefined ? 0 : (this.groupRows[group - 1]?.length ?? 1) - 1;
  }

  duplicateSummary(): DuplicateSummary {
    let files = 0;
    let wastedBytes = 0;
    for (const indexes of this.groupRows) {
      files += indexes.length;
      wastedBytes += this.wastedBy(indexes);
    }
    return { files, groups: this.groupRows.length, wastedBytes };
  }

  private wastedBy(indexes: readonly number[]): number {
    const size = this.rows[indexes[0] ?? -1]?.size ?? 0;
    return size * (indexes.length - 1);
  }

  /** Indexes of the rows that failed, were skipped or were left unhashed. */
  problemIndexes(): number[] {
    const out: number[] = [];
    this.rows.forEach((row, index) => {
      if (row.status === 'failed' || row.status === 'skipped' || row.status === 'notHashed') {
        out.push(index);
      }
    });
    return out;
  }

  private applyListed(message: Extract<FilesResultMessage, { kind: 'listed' }>): void {
    this.root = message.root;
    this.algorithms = message.algorithms;
    const strongest = IDENTITY_PREFERENCE.find((name) => message.algorithms.includes(name));
    this.identityColumn = strongest === undefined ? null : message.algorithms.indexOf(strongest);
    for (const entry of message.entries) {
      this.rows.push({
        path: entry.path,
        size: entry.size,
        status: entry.status,
        skip: entry.skip,
        reason: entry.reason,
      });
      this.counts.listed += 1;
      this.counts[entry.status] += 1;
    }
  }

  private applyHashed(rows: Extract<FilesResultMessage, { kind: 'hashed' }>['rows']): void {
    for (const result of rows) {
      const row = this.rows[result.index];
      if (row === undefined || row.status === 'hashed' || row.status === 'failed') continue;
      this.counts[row.status] -= 1;
      if ('error' in result) {
        row.status = 'failed';
        row.reason = result.error;
        this.counts.failed += 1;
        continue;
      }
      row.status = 'hashed';
      row.size = result.bytes;
      row.hashes = result.hashes;
      this.counts.hashed += 1;
      this.group(result.index, row);
    }
  }

  private group(index: number, row: FileRow): void {
    const hashes = row.hashes ?? [];
    if (hashes.length === 0) return;
    const identity =
      this.identityColumn === null ? hashes.join(' ') : (hashes[this.identityColumn] ?? '');
    const key = `${row.size}:${identity}`;
    const indexes = this.members.get(key);
    if (indexes === undefined) {
      this.members.set(key, [index]);
      return;
    }
    indexes.push(index);
    const first = this.rows[indexes[0] ?? index];
    if (first === undefined) return;
    if (indexes.length === 2) {
      this.groups += 1;
      first.group = this.groups;
      this.groupRows.push(indexes);
      this.counts.identical += 2;
    } else {
      this.counts.identical += 1;
    }
    row.group = first.group;
  }
}
