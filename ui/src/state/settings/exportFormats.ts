export type ExportFormat = 'csv' | 'json' | 'html' | 'txt';

export const EXPORT_FORMATS: ReadonlySet<string> = new Set<ExportFormat>([
  'csv',
  'json',
  'html',
  'txt',
]);

export function isExportFormat(value: unknown): value is ExportFormat {
  return typeof value === 'string' && EXPORT_FORMATS.has(value);
}
