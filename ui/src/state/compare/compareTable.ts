// The rows of a comparison of two folders (or of a folder and a checksum list) as they stream in:
// each relative path once, listed first, then given its verdict, in a TableStore (two folders may
// hold 100,000 files each).

import type {
  CompareMode,
  CompareResultMessage,
  CompareSide,
  CompareVerdict,
} from '../../bridge/compareCommands';
import { TableStore } from '../table';

export type CompareRowStatus = 'pending' | CompareVerdict | 'notCompared';

export interface CompareRow {
  /** Relative to both sides, in page form. */
  path: string;
  sides: 'both' | CompareSide;
  leftSize?: number;
  rightSize?: number;
  status: CompareRowStatus;
  algorithm?: string;
  leftDigest?: string;
  rightDigest?: string;
  firstDifference?: number;
  /** A moved file: the row its content is under on the other side. */
  other?: number;
  side?: CompareSide;
  reason?: string;
}

/** All rows, or every row but those found the same (and those still waiting). */
export type CompareView = 'all' | 'differences';

export type CompareCounts = Record<CompareRowStatus, number>;

const EMPTY_COUNTS: CompareCounts = {
  pending: 0,
  same: 0,
  different: 0,
  onlyLeft: 0,
  onlyRight: 0,
  moved: 0,
  failed: 0,
  skipped: 0,
  notCompared: 0,
};

export class CompareTable extends TableStore<CompareRow, CompareView, CompareResultMessage> {
  mode: Exclude<CompareMode, 'files'> | null = null;
  /** The two sides, in page form: folders, or a folder and a list. */
  left: string | null = null;
  right: string | null = null;
  algorithms: string[] = [];
  /** Rows per status; a move counts on both its rows. */
  counts: CompareCounts = { ...EMPTY_COUNTS };

  reset(): void {
    this.rows = [];
    this.mode = null;
    this.left = null;
    this.right = null;
    this.algorithms = [];
    this.counts = { ...EMPTY_COUNTS };
    this.changed();
  }

  apply(message: CompareResultMessage): void {
    if (message.kind === 'listed') {
      this.mode = message.mode;
      this.left = message.left;
      this.right = message.right;
      this.algorithms = message.algorithms;
      for (const entry of message.entries) {
        this.rows.push({
          path: entry.path,
          sides: entry.sides,
          leftSize: entry.leftSize,
          rightSize: entry.rightSize,
          status: 'pending',
        });
        this.counts.pending += 1;
      }
    } else if (message.kind === 'compared') {
      for (const result of message.rows) {
        const row = this.rows[result.index];
        if (row === undefined || row.status !== 'pending') continue;
        this.counts.pending -= 1;
        this.counts[result.verdict] += 1;
        row.status = result.verdict;
        row.algorithm = result.algorithm;
        row.leftDigest = result.leftDigest;
        row.rightDigest = result.rightDigest;
        row.firstDifference = result.firstDifference;
        row.other = result.other;
        row.side = result.side;
        row.reason = result.reason;
      }
    }
    this.changed();
  }

  /** After a cancel or a failure: the paths still waiting were not compared. */
  markUnfinished(): void {
    if (this.counts.pending === 0) return;
    for (const row of this.rows) {
      if (row.status === 'pending') row.status = 'notCompared';
    }
    this.counts.notCompared += this.counts.pending;
    this.counts.pending = 0;
    this.changed();
  }

  indexesIn(view: CompareView): number[] | null {
    if (view === 'all') return null;
    const out: number[] = [];
    this.rows.forEach((row, index) => {
      if (row.status !== 'same' && row.status !== 'pending') out.push(index);
    });
    return out;
  }

  /** Moves: each has a row on both sides and counts once. */
  get moves(): number {
    return this.counts.moved / 2;
  }

  /**
   * Whether every regular file of a side that could be read has its digest, so that its checksum
   * list is whole: a side that is a checksum list has none to give.
   */
  sideHasEveryDigest(side: CompareSide): boolean {
    if (this.rows.length === 0 || (side === 'right' && this.mode === 'list')) return false;
    let any = false;
    for (const row of this.rows) {
      const size = side === 'left' ? row.leftSize : row.rightSize;
      if (size === undefined || row.status === 'failed') continue;
      if ((side === 'left' ? row.leftDigest : row.rightDigest) === undefined) return false;
      any = true;
    }
    return any;
  }
}
