// Client wrappers of the comparison commands: compare two paths (two files, two folders, or a
// folder and a checksum list; the core decides which from what they name), cancel it, and export
// its table. Paths go and come in their page form.

import type { AlgorithmKey } from '../lib/algorithms';
import type { ExportFormat } from '../state/settings/exportFormats';
import { exportThrough } from './commands';
import type { FilesProgress } from './filesCommands';
import { createChannel, invoke } from './native';

export type CompareMode = 'files' | 'folders' | 'list';

export type CompareSide = 'left' | 'right';

export type CompareVerdict =
  'same' | 'different' | 'onlyLeft' | 'onlyRight' | 'moved' | 'failed' | 'skipped';

export interface CompareListedEntry {
  /** Relative to both sides, in page form. */
  path: string;
  sides: 'both' | CompareSide;
  /** A regular file's size on that side; absent for anything else and for a list's entry. */
  leftSize?: number;
  rightSize?: number;
}

export interface ComparedRow {
  index: number;
  verdict: CompareVerdict;
  algorithm: string;
  leftDigest?: string;
  rightDigest?: string;
  /** Two files read side by side that differ: where the first byte that differs is. */
  firstDifference?: number;
  /** A moved file: the entry its content is under on the other side. */
  other?: number;
  /** The side a failure, a file that is not regular, or a moved file's entry is on. */
  side?: CompareSide;
  reason?: string;
}

export type CompareResultMessage =
  | {
      kind: 'listed';
      mode: Exclude<CompareMode, 'files'>;
      left: string;
      right: string;
      algorithms: string[];
      offset: number;
      entries: CompareListedEntry[];
    }
  | { kind: 'compared'; rows: ComparedRow[] };

export interface CompareAnswer {
  status: 'completed' | 'cancelled';
  mode?: CompareMode;
  left?: string;
  right?: string;
  totalBytes?: number;
  elapsedMs?: number;
  // Two folders, or a folder and a list.
  algorithms?: string[];
  entries?: number;
  same?: number;
  different?: number;
  onlyLeft?: number;
  onlyRight?: number;
  moved?: number;
  failed?: number;
  skipped?: number;
  notCompared?: number;
  // Two files.
  algorithm?: string;
  verdict?: 'identical' | 'different' | 'failed' | null;
  leftSize?: number;
  rightSize?: number;
  digest?: string;
  firstDifference?: number;
  side?: CompareSide;
  reason?: string;
}

/** One path of an exported comparison; digests in the letter case shown. */
export interface ComparisonExportRow {
  path: string;
  verdict: CompareVerdict | 'notCompared';
  side?: CompareSide;
  leftSize?: number;
  rightSize?: number;
  algorithm?: string;
  leftHash?: string;
  rightHash?: string;
  otherPath?: string;
  reason?: string;
}

/** One file or one folder from the open dialog, for one side; null when dismissed. */
export async function selectComparedPath(directory: boolean): Promise<string | null> {
  const answer = await invoke<unknown>('plugin:dialog|open', { multiple: false, directory });
  if (typeof answer === 'string') return answer;
  if (Array.isArray(answer) && typeof answer[0] === 'string') return answer[0];
  return null;
}

export function comparePaths(
  left: string,
  right: string,
  algorithm: AlgorithmKey,
  everyDigest: boolean,
  onProgress: (progress: FilesProgress) => void,
  onResult: (message: CompareResultMessage) => void,
  calcId: number,
): Promise<CompareAnswer> {
  return invoke<CompareAnswer>('compare_paths', {
    left,
    right,
    algorithm,
    everyDigest,
    calcId,
    onProgress: createChannel<FilesProgress>(onProgress),
    onResult: createChannel<CompareResultMessage>(onResult),
  });
}

export function cancelCompare(calcId?: number | null): Promise<unknown> {
  return invoke('cancel_compare', { calcId: calcId ?? null });
}

/** The comparison's table in one of the export formats; true when a file was written. */
export function exportComparison(
  format: ExportFormat | string,
  rows: readonly ComparisonExportRow[],
): Promise<boolean> {
  return exportThrough('export_comparison', 'Compare', format, { rows });
}
