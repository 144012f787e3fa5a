// Client wrappers of the many-files commands and of the open dialog for several files or a
// folder. Paths go and come in their page form (lib/pagePath).

import type { AlgorithmKey, AlgorithmSelection } from '../lib/algorithms';
import { type ExportFormat, isExportFormat } from '../state/settings/exportFormats';
import { exportDateStamp, type HashResult } from './commands';
import { createChannel, invoke } from './native';

export interface FilesProgress {
  filesDone: number;
  filesTotal: number;
  bytesDone: number;
  bytesTotal: number;
  /** False while the walk still finds files: the totals grow until then. */
  listingDone: boolean;
  elapsedMs: number;
  percentage: number;
  bytesPerSecond: number;
  remainingMs: number | null;
}

export type SkipKind = 'folderLink' | 'fifo' | 'socket' | 'device' | 'other';

export interface ListedEntry {
  path: string;
  size: number;
  status: 'queued' | 'skipped' | 'failed';
  skip?: SkipKind;
  reason?: string;
}

export type FilesResultMessage =
  | { kind: 'listed'; root: string; algorithms: string[]; offset: number; entries: ListedEntry[] }
  | {
      kind: 'hashed';
      rows: (
        | { index: number; bytes: number; hashes: string[] }
        | { index: number; error: string }
      )[];
    };

export interface FilesAnswer {
  status: 'completed' | 'cancelled';
  root?: string;
  filesTotal?: number;
  hashed?: number;
  failed?: number;
  skipped?: number;
  notHashed?: number;
  totalBytes?: number;
  elapsedMs?: number;
}

export type PathKind = 'file' | 'folder' | 'other' | 'missing' | 'unreadable';

export type ChecksumFormat = 'gnu' | 'bsd' | 'sfv';

export interface ChecksumEntry {
  path: string;
  hash: string;
}

export type ExportedFileStatus = 'hashed' | 'failed' | 'skipped' | 'pending';

export interface ExportedFile {
  path: string;
  size: number | null;
  status: ExportedFileStatus;
  reason?: string;
  hashes: HashResult[];
}

function pathsOf(answer: unknown): string[] | null {
  if (typeof answer === 'string') return [answer];
  if (Array.isArray(answer)) {
    const paths = answer.filter((item): item is string => typeof item === 'string');
    return paths.length > 0 ? paths : null;
  }
  return null;
}

/** Several files from the open dialog; null when dismissed. */
export async function selectFiles(): Promise<string[] | null> {
  return pathsOf(await invoke<unknown>('plugin:dialog|open', { multiple: true, directory: false }));
}

/** Folders from the open dialog (several may be chosen); null when dismissed. */
export async function selectFolders(): Promise<string[] | null> {
  return pathsOf(await invoke<unknown>('plugin:dialog|open', { multiple: true, directory: true }));
}

export function calculateFilesHash(
  paths: readonly string[],
  options: AlgorithmSelection,
  onProgress: (progress: FilesProgress) => void,
  onResult: (message: FilesResultMessage) => void,
  calcId: number,
): Promise<FilesAnswer> {
  return invoke<FilesAnswer>('calculate_files_hash', {
    paths,
    options,
    calcId,
    onProgress: createChannel<FilesProgress>(onProgress),
    onResult: createChannel<FilesResultMessage>(onResult),
  });
}

export function cancelFilesHash(calcId?: number | null): Promise<unknown> {
  return invoke('cancel_files_hash', { calcId: calcId ?? null });
}

/** What each path names, so a drop can go to the page that takes it. */
export async function classifyPaths(paths: readonly string[]): Promise<PathKind[]> {
  return invoke<PathKind[]>('classify_paths', { paths });
}

/** Answers true when the list was written, false when the user dismissed the save dialog. */
export async function saveChecksumFile(
  format: ChecksumFormat,
  algorithm: AlgorithmKey,
  defaultFileName: string,
  root: string | null,
  entries: readonly ChecksumEntry[],
): Promise<boolean> {
  const answer = await invoke<unknown>('save_checksum_file', {
    format,
    algorithm,
    defaultFileName,
    root,
    entries,
  });
  return answer === true;
}

/** The many-files table in one of the export formats; true when a file was written. */
export async function exportFileHashes(
  format: ExportFormat | string,
  files: readonly ExportedFile[],
): Promise<boolean> {
  if (!isExportFormat(format)) {
    throw new Error(`Unsupported export format: ${format}`);
  }
  const answer = await invoke<unknown>('export_file_hashes', {
    format,
    defaultFileName: `Tarnvell-Files-${exportDateStamp()}.${format}`,
    files,
  });
  return answer === true;
}
