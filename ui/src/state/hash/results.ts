// Turns the core's answers into what the pages show: a non-empty result list or nothing, and
// statistics only alongside results.

import type { HashResult } from '../../bridge/commands';

export interface FileStats {
  totalBytes: number;
  elapsedMs: number;
}

export type NormalizedFileResult =
  | { cancelled: true; hashes: null; stats: null }
  | { cancelled: false; hashes: HashResult[] | null; stats: FileStats | null };

export type NormalizedTextResult =
  { cancelled: true; hashes: null } | { cancelled: false; hashes: HashResult[] | null };

type AnswerRecord = Record<string, unknown>;

function asRecord(answer: unknown): AnswerRecord {
  return typeof answer === 'object' && answer !== null ? (answer as AnswerRecord) : {};
}

function nonEmptyList(value: unknown): HashResult[] | null {
  return Array.isArray(value) && value.length > 0 ? (value as HashResult[]) : null;
}

export function normalizeFileResult(answer: unknown): NormalizedFileResult {
  const record = asRecord(answer);
  if (record.status === 'cancelled') {
    return { cancelled: true, hashes: null, stats: null };
  }
  const hashes = nonEmptyList(record.hashes);
  const { totalBytes, elapsedMs } = record;
  const stats =
    hashes !== null && typeof totalBytes === 'number' && typeof elapsedMs === 'number'
      ? { totalBytes, elapsedMs }
      : null;
  return { cancelled: false, hashes, stats };
}

export function normalizeTextResult(answer: unknown): NormalizedTextResult {
  if (Array.isArray(answer)) {
    return { cancelled: false, hashes: nonEmptyList(answer) };
  }
  const record = asRecord(answer);
  if (record.status === 'cancelled') {
    return { cancelled: true, hashes: null };
  }
  return { cancelled: false, hashes: nonEmptyList(record.hashes) };
}
