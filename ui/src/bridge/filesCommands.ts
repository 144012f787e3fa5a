// Client wrappers of the many-files commands and of the open dialog for several files or a
// folder. Paths go and come in their page form (lib/pagePath).

import type { AlgorithmKey, AlgorithmSelection } from '../lib/algorithms';
import type { ExportFormat } from '../state/settings/exportFormats';
import { exportThrough, type HashResult } from './commands';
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

/**
 * What a path names, links followed: a checksum list is a regular file that reads as one by its
 * name and its first bytes; "other" a pipe, socket or device; "unreadable" a path that is there but
 * cannot be examined.
 */
export type PathKind = 'file' | 'folder' | 'checksumList' | 'other' | 'missing' | 'unreadable';

const PATH_KINDS: ReadonlySet<unknown> = new Set<PathKind>([
  'file',
  'folder',
  'checksumList',
  'other',
  'missing',
  'unreadable',
]);

/** The core's word for a path as the page knows it, or null for a word it does not know. */
export function pathKindOf(value: unknown): PathKind | null {
  return PATH_KINDS.has(value) ? (value as PathKind) : null;
}

/** `cksum`: the decimal lines of cksum and sum, for their own checksums only. */
export type ChecksumFormat = 'gnu' | 'bsd' | 'sfv' | 'cksum';

export interface ChecksumEntry {
  path: string;
  hash: string;
  /** In bytes: the lines of cksum and sum count it. */
  size?: number;
}

export type ExportedFileStatus = 'hashed' | 'failed' | 'skipped' | 'pending';

export interface ExportedFile {
  path: string;
  size: number | null;
  status: ExportedFileStatus;
  reason?: string;
  hashes: HashResult[];
  /** The identical-files group, when another file has the same content. */
  group?: number;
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
  options: Partial<AlgorithmSelection>,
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

/** What each path names, in order, so a drop can go to the page that takes it. */
export async function classifyPaths(paths: readonly string[]): Promise<(PathKind | null)[]> {
  const answer = await invoke<unknown>('classify_paths', { paths });
  return paths.map((_path, index) => pathKindOf(Array.isArray(answer) ? answer[index] : null));
}

/** A checksum list the core wrote. */
export interface SavedChecksumList {
  /** Where the list was written, in page form; null from a core that does not say. */
  path: string | null;
  /** The entries' paths (page form) the format cannot name: the list was written without them. */
  leftOut: string[];
}

/** The core's answer to a save, or false for a dismissed dialog or an answer it does not know. */
export function savedChecksumListOf(answer: unknown): SavedChecksumList | false {
  if (typeof answer !== 'object' || answer === null) return false;
  const { written, path, leftOut } = answer as {
    written?: unknown;
    path?: unknown;
    leftOut?: unknown;
  };
  if (written !== true) return false;
  return {
    path: typeof path === 'string' ? path : null,
    leftOut: Array.isArray(leftOut)
      ? leftOut.filter((path): path is string => typeof path === 'string')
      : [],
  };
}

/** What was left out of the written list, or false when the user dismissed the save dialog. */
export async function saveChecksumFile(
  format: ChecksumFormat,
  algorithm: AlgorithmKey,
  defaultFileName: string,
  root: string | null,
  entries: readonly ChecksumEntry[],
): Promise<SavedChecksumList | false> {
  const answer = await invoke<unknown>('save_checksum_file', {
    format,
    algorithm,
    defaultFileName,
    root,
    entries,
  });
  return savedChecksumListOf(answer);
}

/** The many-files table in one of the export formats; true when a file was written. */
export function exportFileHashes(
  format: ExportFormat | string,
  files: readonly ExportedFile[],
): Promise<boolean> {
  return exportThrough('export_file_hashes', 'Files', format, { files });
}

/** Shows the folder that holds `path` (page form) in the system's file manager. */
export async function openContainingFolder(path: string): Promise<void> {
  await invoke<unknown>('open_containing_folder', { path });
}
