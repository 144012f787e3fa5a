// The rows of a verification as they stream in: the list's entries first, then each verdict, in a
// TableStore like the many-files table (a list may name 100,000 files and a batch may settle
// thousands of them).

import type { SignatureCheck } from '../../bridge/signatureCommands';
import type {
  UnreadableLine,
  Verdict,
  VerifyListedEntry,
  VerifyResultMessage,
} from '../../bridge/verifyCommands';
import { TableStore } from '../table';

export type VerifyRowStatus = Verdict | 'pending' | 'notChecked';

export interface VerifyRow {
  line: number;
  /** As the list names it, in page form. */
  path: string;
  expected: string;
  /** The algorithm it was checked with, or the candidates' first while pending. */
  algorithm: string;
  candidates: string[];
  status: VerifyRowStatus;
  actual?: string;
  reason?: string;
}

export type VerifyCounts = Record<VerifyRowStatus, number>;

/**
 * All rows, or those whose file did not check out; each also without the files that are not
 * in the folder ("here"), for a list of which only some files were downloaded.
 */
export type VerifyView = 'all' | 'problems' | 'here' | 'problemsHere';

const EMPTY_COUNTS: VerifyCounts = {
  pending: 0,
  ok: 0,
  mismatch: 0,
  missing: 0,
  unreadable: 0,
  notRegular: 0,
  unsupported: 0,
  notChecked: 0,
};

function rowOf(entry: VerifyListedEntry): VerifyRow {
  return {
    line: entry.line,
    path: entry.path,
    expected: entry.expected,
    algorithm: entry.unsupported ?? entry.candidates[0] ?? '',
    candidates: entry.candidates,
    status: 'pending',
  };
}

export class VerifyTable extends TableStore<VerifyRow, VerifyView, VerifyResultMessage> {
  unreadableLines: UnreadableLine[] = [];
  /** The list and its folder, in page form; null before the listing. */
  list: string | null = null;
  folder: string | null = null;
  counts: VerifyCounts = { ...EMPTY_COUNTS };
  /** Entries read with a tolerance some checking tools lack. */
  lenientLines = 0;
  /** Who signed the list, the most telling first; null until the core said, [] when unsigned. */
  signatures: SignatureCheck[] | null = null;

  reset(): void {
    this.signatures = null;
    this.rows = [];
    this.unreadableLines = [];
    this.list = null;
    this.folder = null;
    this.counts = { ...EMPTY_COUNTS };
    this.lenientLines = 0;
    this.changed();
  }

  apply(message: VerifyResultMessage): void {
    if (message.kind === 'signatures') {
      this.signatures = message.checks;
    } else if (message.kind === 'listed') {
      this.list = message.list;
      this.folder = message.folder;
      for (const entry of message.entries) {
        this.rows.push(rowOf(entry));
        if (entry.lenient === true) this.lenientLines += 1;
      }
      this.counts.pending = this.rows.filter((row) => row.status === 'pending').length;
      this.unreadableLines.push(...message.unreadable);
    } else {
      for (const verdict of message.rows) {
        const row = this.rows[verdict.index];
        if (row === undefined || row.status !== 'pending') continue;
        row.status = verdict.verdict;
        row.algorithm = verdict.algorithm;
        row.actual = verdict.actual;
        row.reason = verdict.reason;
        this.counts.pending -= 1;
        this.counts[verdict.verdict] += 1;
      }
    }
    this.changed();
  }

  /** A cancelled or failed run: what is still pending was not checked. */
  markUnfinished(): void {
    for (const row of this.rows) {
      if (row.status === 'pending') row.status = 'notChecked';
    }
    this.counts.notChecked += this.counts.pending;
    this.counts.pending = 0;
    this.changed();
  }

  indexesIn(view: VerifyView): number[] | null {
    if (view === 'all') return null;
    const onlyHere = view === 'here' || view === 'problemsHere';
    const problems = view === 'problems' || view === 'problemsHere';
    const indexes: number[] = [];
    this.rows.forEach((row, index) => {
      if (onlyHere && row.status === 'missing') return;
      if (problems && (row.status === 'ok' || row.status === 'pending')) return;
      indexes.push(index);
    });
    return indexes;
  }

  /** Rows whose file did not check out (anything but OK and still pending). */
  problemIndexes(): number[] {
    return this.indexesIn('problems') ?? [];
  }
}
