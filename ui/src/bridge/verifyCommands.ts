// Client wrappers of the verification commands: check a checksum list, export its report and find
// the digest published next to a file. Paths go and come in their page form.

import type { ExportFormat } from '../state/settings/exportFormats';
import { exportThrough } from './commands';
import type { FilesProgress } from './filesCommands';
import { createChannel, invoke } from './native';
import type { SignatureCheck } from './signatureCommands';

export type Verdict = 'ok' | 'mismatch' | 'missing' | 'unreadable' | 'notRegular' | 'unsupported';

export type ListFormat = 'gnu' | 'bsd' | 'sfv' | 'digest' | 'decimal';

export type AlgorithmSource = 'tag' | 'name' | 'length';

export interface VerifyListedEntry {
  line: number;
  path: string;
  expected: string;
  format: ListFormat;
  source: AlgorithmSource;
  /** Read with a tolerance some checking tools lack (a byte-order mark, CRLF, capital digits...). */
  lenient?: boolean;
  /** Display names; one when the tag or the list's name settles it, none when unsupported. */
  candidates: string[];
  /** An algorithm Tarnvell does not compute, as the list names it ("XXH64"). */
  unsupported?: string;
}

export interface UnreadableLine {
  line: number;
  reason: string;
}

export interface VerdictRow {
  index: number;
  verdict: Verdict;
  /** The display name it was checked with; for 'unsupported', the list's name of it. */
  algorithm: string;
  actual?: string;
  reason?: string;
}

export type VerifyResultMessage =
  | {
      kind: 'listed';
      list: string;
      folder: string;
      offset: number;
      entries: VerifyListedEntry[];
      unreadable: UnreadableLine[];
    }
  | { kind: 'verdicts'; rows: VerdictRow[] }
  /** Who signed the list, the most telling check first; before its entries. */
  | { kind: 'signatures'; checks: SignatureCheck[] };

export interface AlgorithmChoice {
  candidates: string[];
  chosen: string;
  why: 'matched' | 'noneMatched' | 'nothingToTry';
  line?: number;
  path?: string;
}

/** A list refused as a whole: it holds cksum's decimal CRCs and sizes. The reason is English. */
export interface ListRefusal {
  id: 'cksum';
  reason: string;
}

export interface VerifyAnswer {
  status: 'completed' | 'cancelled';
  list?: string;
  entries?: number;
  unreadableLines?: number;
  ok?: number;
  mismatch?: number;
  missing?: number;
  unreadable?: number;
  notRegular?: number;
  unsupported?: number;
  notChecked?: number;
  totalBytes?: number;
  elapsedMs?: number;
  choices?: AlgorithmChoice[];
  /** Only for a list refused as a whole, which then has no entries. */
  refusal?: ListRefusal;
  signatures?: SignatureCheck[];
}

/** One line of an exported verification report; digests in the letter case shown. */
export interface VerifyReportRow {
  line: number;
  /** As the list names it, in page form. */
  path: string;
  algorithm: string;
  verdict: Verdict | 'notChecked';
  expected: string;
  actual?: string;
  reason?: string;
}

export interface PublishedDigest {
  hash: string;
  candidates: string[];
  /** The list's file name, as the page says where the value came from. */
  source: string;
  sourcePath: string;
  line: number;
}

/** One checksum list from the open dialog; null when dismissed. */
export async function selectChecksumList(): Promise<string | null> {
  const answer = await invoke<unknown>('plugin:dialog|open', { multiple: false, directory: false });
  if (typeof answer === 'string') return answer;
  if (Array.isArray(answer) && typeof answer[0] === 'string') return answer[0];
  return null;
}

export function verifyChecksumList(
  listPath: string,
  onProgress: (progress: FilesProgress) => void,
  onResult: (message: VerifyResultMessage) => void,
  calcId: number,
  systemKeyrings = false,
): Promise<VerifyAnswer> {
  return invoke<VerifyAnswer>('verify_checksum_list', {
    listPath,
    calcId,
    systemKeyrings,
    onProgress: createChannel<FilesProgress>(onProgress),
    onResult: createChannel<VerifyResultMessage>(onResult),
  });
}

export function cancelVerify(calcId?: number | null): Promise<unknown> {
  return invoke('cancel_verify', { calcId: calcId ?? null });
}

/** The digest a list beside the file gives for it; null when none does. */
export async function findPublishedDigest(filePath: string): Promise<PublishedDigest | null> {
  const answer = await invoke<unknown>('find_published_digest', { filePath });
  if (answer === null || typeof answer !== 'object') return null;
  const found = answer as Partial<PublishedDigest>;
  return typeof found.hash === 'string' && typeof found.source === 'string'
    ? (found as PublishedDigest)
    : null;
}

/** The verification report in one of the export formats; true when a file was written. */
export function exportVerifyReport(
  format: ExportFormat | string,
  rows: readonly VerifyReportRow[],
): Promise<boolean> {
  return exportThrough('export_verify_report', 'Verify', format, { rows });
}
