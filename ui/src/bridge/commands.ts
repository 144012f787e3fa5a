// Thin client wrappers, one per core command or shell facility. They pass arguments through and
// hand back what the core answers; the few that shape an answer say so.

import { ALL_ALGORITHMS, type AlgorithmKey, type AlgorithmSelection } from '../lib/algorithms';
import { type ExportFormat, isExportFormat } from '../state/settings/exportFormats';
import {
  appConfig,
  createChannel,
  type DragDropPayload,
  invoke,
  listenDragDropEvents,
  osInfo,
} from './native';

export interface HashResult {
  type: string;
  hash: string;
}

export interface HashProgress {
  bytesProcessed: number;
  totalBytes: number;
  percentage: number;
}

export type CancelledAnswer = { status: 'cancelled' };

export type FileHashAnswer =
  | { status: 'completed'; hashes: HashResult[]; totalBytes: number; elapsedMs: number }
  | CancelledAnswer;

export type TextHashAnswer =
  { status: 'completed'; hashes: HashResult[] } | CancelledAnswer | HashResult[];

export type { DragDropPayload };

/** The text a failure is shown with: the core's error text as it is, anything else as text. */
export function errorText(reason: unknown): string {
  if (reason instanceof Error) {
    return reason.message;
  }
  return String(reason);
}

/** `options`: the keys to compute are true; an absent key is false. */
export async function calculateFileHash(
  path: string,
  options: Partial<AlgorithmSelection>,
  onProgress: (progress: HashProgress) => void,
  calcId: number,
): Promise<FileHashAnswer> {
  const channel = createChannel<HashProgress>(onProgress);
  return invoke<FileHashAnswer>('calculate_file_hash', {
    filePath: path,
    options,
    calcId,
    onProgress: channel,
  });
}

export function cancelFileHash(calcId?: number | null): Promise<unknown> {
  return invoke('cancel_file_hash', { calcId: calcId ?? null });
}

export function calculateTextHash(
  text: string,
  options: Partial<AlgorithmSelection>,
  calcId: number,
): Promise<TextHashAnswer> {
  return invoke<TextHashAnswer>('calculate_text_hash', { text, options, calcId });
}

export function cancelTextHash(calcId?: number | null): Promise<unknown> {
  return invoke('cancel_text_hash', { calcId: calcId ?? null });
}

/** The local calendar date as YYYY-MM-DD, for proposed export file names. */
export function exportDateStamp(date: Date = new Date()): string {
  const month = String(date.getMonth() + 1).padStart(2, '0');
  const day = String(date.getDate()).padStart(2, '0');
  return `${date.getFullYear()}-${month}-${day}`;
}

/**
 * Saves rows through one of the export commands, proposing `Tarnvell-<name>-<date>.<format>`.
 * Answers true when a file was written, false when the user dismissed the save dialog.
 */
export async function exportThrough(
  command: string,
  name: string,
  format: ExportFormat | string,
  rows: Record<string, unknown>,
): Promise<boolean> {
  if (!isExportFormat(format)) {
    throw new Error(`Unsupported export format: ${format}`);
  }
  const answer = await invoke<unknown>(command, {
    format,
    defaultFileName: `Tarnvell-${name}-${exportDateStamp()}.${format}`,
    ...rows,
  });
  return answer === true;
}

/** The results of one file or text; true when a file was written. */
export function exportHashes(
  format: ExportFormat | string,
  results: readonly HashResult[],
): Promise<boolean> {
  return exportThrough('export_hashes', 'Export', format, { hashes: results });
}

/**
 * Has the core write the file managers' copy of the File manager group, which their extensions
 * read; answers the path of the file it wrote.
 */
export function saveFileManagerSettings(properties: readonly AlgorithmKey[]): Promise<string> {
  const selection = Object.fromEntries(
    ALL_ALGORITHMS.map(({ key }) => [key, properties.includes(key)]),
  ) as AlgorithmSelection;
  return invoke<string>('save_file_manager_settings', { properties: selection });
}

export async function openHelpDocumentation(): Promise<void> {
  await invoke('open_help_documentation');
}

/** Never rejects: a failed query counts as running outside a sandbox. */
export async function detectFlatpak(): Promise<boolean> {
  try {
    return Boolean(await invoke<unknown>('is_flatpak'));
  } catch {
    return false;
  }
}

export async function selectFile(): Promise<string | null> {
  const answer = await invoke<unknown>('plugin:dialog|open', { multiple: false, directory: false });
  return typeof answer === 'string' ? answer : null;
}

export async function openUrl(url: string): Promise<void> {
  await invoke('plugin:opener|open_url', { url });
}

export function getVersion(): Promise<string> {
  return invoke<string>('plugin:app|version');
}

export function getPlatform(): string {
  return osInfo()?.platform ?? 'unknown';
}

export function getArch(): string {
  return osInfo()?.arch ?? 'unknown';
}

/** The version service this build asks, or the empty text for a build without one. */
export function getUpdateEndpoint(): string {
  return appConfig().updateEndpoint;
}

export interface MakerLinks {
  website: string;
  license: string;
}

/** The maker's web site and licence document; the empty text for a link the build lacks. */
export function getMakerLinks(): MakerLinks {
  const { websiteUrl, licenseUrl } = appConfig();
  return { website: websiteUrl, license: licenseUrl };
}

/** Subscribes to files dragged over and dropped on the window; the answer unsubscribes. */
export function listenDragDrop(handler: (event: DragDropPayload) => void): () => void {
  return listenDragDropEvents(handler);
}
