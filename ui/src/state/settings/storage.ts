// Preferences persisted in the web view's local storage, one text per key. Every helper takes the
// store as an optional last argument and treats a missing or refusing store as empty: the
// interface then runs on defaults and in-memory values until the next reload.

import { isSupportedLocale } from '../../i18n/languages';
import { legacyIndexToLocale } from '../../i18n/legacyLanguageIndex';
import {
  ALL_ALGORITHMS,
  type AlgorithmKey,
  type AlgorithmSelection,
  DEFAULT_ALGORITHM_SELECTION,
  isAlgorithmKey,
} from '../../lib/algorithms';
import { type ExportFormat, isExportFormat } from './exportFormats';

export { EXPORT_FORMATS, type ExportFormat, isExportFormat } from './exportFormats';

export type SettingsStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export interface Settings {
  locale: string;
  autoUpdate: boolean;
  canDragDrop: boolean;
  findPublishedDigest: boolean;
  showHeaderThemeButton: boolean;
  showHeaderLanguageButton: boolean;
  showPageHeaders: boolean;
  uppercaseHashes: boolean;
  exportFormat: ExportFormat;
  /** Start the calculation as soon as a file is picked or dropped. */
  autoCalculate: boolean;
  /** Results as one line each rather than one card each. */
  compactResults: boolean;
  /** Trust the keyrings the system's packages install (/usr/share/keyrings) for signatures. */
  systemKeyrings: boolean;
  /** Offer a digest found on the clipboard as the expected hash when the window gains focus. */
  compareClipboard: boolean;
  /**
   * What a file's Properties in the file manager show, in catalogue order. Stored as the keys
   * joined with commas; the core keeps a copy for the file managers' extensions.
   */
  fileManagerAlgorithms: readonly AlgorithmKey[];
}

export type BooleanSettingKey = {
  [K in keyof Settings]: Settings[K] extends boolean ? K : never;
}[keyof Settings];

/** In the order a reset writes them. */
export const DEFAULT_SETTINGS: Readonly<Settings> = Object.freeze({
  locale: 'en',
  autoUpdate: true,
  canDragDrop: true,
  findPublishedDigest: true,
  showHeaderThemeButton: true,
  showHeaderLanguageButton: true,
  showPageHeaders: true,
  uppercaseHashes: false,
  exportFormat: 'csv',
  autoCalculate: false,
  compactResults: true,
  systemKeyrings: false,
  compareClipboard: false,
  fileManagerAlgorithms: Object.freeze(['sha256'] as AlgorithmKey[]),
});

export const BOOLEAN_SETTING_KEYS: readonly BooleanSettingKey[] = [
  'autoUpdate',
  'canDragDrop',
  'findPublishedDigest',
  'showHeaderThemeButton',
  'showHeaderLanguageButton',
  'showPageHeaders',
  'uppercaseHashes',
  'autoCalculate',
  'compactResults',
  'systemKeyrings',
  'compareClipboard',
];

/** Where early versions kept the language, as a position in LEGACY_LANGUAGE_INDEX. */
export const LEGACY_LANGUAGE_INDEX_KEY = 'languageIndex';

// Reading window.localStorage itself throws where storage is denied, so it is looked up inside
// each guarded call rather than once at module load.
function defaultStorage(): SettingsStorage | undefined {
  return typeof window === 'undefined' ? undefined : window.localStorage;
}

/** The stored text, or null when the key is absent or the store refuses. */
export function readStoredText(
  key: string,
  storage: SettingsStorage | undefined = undefined,
): string | null {
  try {
    return (storage ?? defaultStorage())?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function readStoredString(
  key: string,
  fallback: string,
  storage: SettingsStorage | undefined = undefined,
): string {
  return readStoredText(key, storage) ?? fallback;
}

export function readStoredBoolean(
  key: string,
  fallback: boolean,
  storage: SettingsStorage | undefined = undefined,
): boolean {
  try {
    const value = (storage ?? defaultStorage())?.getItem(key);
    return value == null ? fallback : value === 'true';
  } catch {
    return fallback;
  }
}

export function writeStoredValue(
  key: string,
  value: string | boolean | number | readonly string[],
  storage: SettingsStorage | undefined = undefined,
): void {
  try {
    (storage ?? defaultStorage())?.setItem(
      key,
      Array.isArray(value) ? value.join(',') : String(value),
    );
  } catch {
    // A full or refusing store keeps the in-memory value for this session only.
  }
}

export function removeStoredValue(
  key: string,
  storage: SettingsStorage | undefined = undefined,
): void {
  try {
    (storage ?? defaultStorage())?.removeItem(key);
  } catch {
    // Nothing to undo: the key simply stays.
  }
}

/**
 * The stored language; a stored legacy index is migrated to a code once. An unsupported stored
 * code is left in storage untouched, so a newer version that knows it still finds it.
 */
export function readStoredLocale(storage: SettingsStorage | undefined = undefined): string {
  const stored = readStoredString('locale', '', storage);
  if (isSupportedLocale(stored)) {
    return stored;
  }
  const legacyIndex = readStoredString(LEGACY_LANGUAGE_INDEX_KEY, '', storage);
  if (legacyIndex !== '') {
    const migrated = legacyIndexToLocale(legacyIndex);
    writeStoredValue('locale', migrated, storage);
    removeStoredValue(LEGACY_LANGUAGE_INDEX_KEY, storage);
    return migrated;
  }
  return DEFAULT_SETTINGS.locale;
}

export function readStoredExportFormat(
  storage: SettingsStorage | undefined = undefined,
): ExportFormat {
  const stored = readStoredString('exportFormat', DEFAULT_SETTINGS.exportFormat, storage);
  return isExportFormat(stored) ? stored : DEFAULT_SETTINGS.exportFormat;
}

/** The keys in catalogue order, each once. */
export function inCatalogueOrder(keys: Iterable<string>): AlgorithmKey[] {
  const wanted = new Set(keys);
  return ALL_ALGORITHMS.map(({ key }) => key).filter((key) => wanted.has(key));
}

/** Unknown names are dropped; an empty text is a choice of none. */
export function readStoredFileManagerAlgorithms(
  storage: SettingsStorage | undefined = undefined,
): AlgorithmKey[] {
  const stored = readStoredText('fileManagerAlgorithms', storage);
  if (stored === null) {
    return [...DEFAULT_SETTINGS.fileManagerAlgorithms];
  }
  return inCatalogueOrder(stored.split(',').filter(isAlgorithmKey));
}

export function loadSettings(storage: SettingsStorage | undefined = undefined): Settings {
  const settings: Settings = { ...DEFAULT_SETTINGS, locale: readStoredLocale(storage) };
  for (const key of BOOLEAN_SETTING_KEYS) {
    settings[key] = readStoredBoolean(key, DEFAULT_SETTINGS[key], storage);
  }
  settings.exportFormat = readStoredExportFormat(storage);
  settings.fileManagerAlgorithms = readStoredFileManagerAlgorithms(storage);
  return settings;
}

export function writeDefaultSettings(storage: SettingsStorage | undefined = undefined): void {
  for (const [key, value] of Object.entries(DEFAULT_SETTINGS)) {
    writeStoredValue(key, value, storage);
  }
  removeStoredValue(LEGACY_LANGUAGE_INDEX_KEY, storage);
}

export function loadAlgorithmSelection(
  storage: SettingsStorage | undefined = undefined,
): AlgorithmSelection {
  const selection = { ...DEFAULT_ALGORITHM_SELECTION };
  for (const entry of ALL_ALGORITHMS) {
    selection[entry.key] = readStoredBoolean(entry.key, entry.defaultEnabled, storage);
  }
  return selection;
}

export function writeDefaultAlgorithmSelection(
  storage: SettingsStorage | undefined = undefined,
): void {
  for (const entry of ALL_ALGORITHMS) {
    writeStoredValue(entry.key, DEFAULT_ALGORITHM_SELECTION[entry.key], storage);
  }
}

/** Where the Many files page keeps the algorithms it computes: their keys, joined by commas. */
export const FILES_ALGORITHMS_KEY = 'filesAlgorithms';

/** What release pages publish most, and a list of it is what most people save. */
export const DEFAULT_FILES_ALGORITHMS: readonly AlgorithmKey[] = ['sha256'];

/** The Many files page's algorithms in catalogue order; the default when none is stored. */
export function loadFilesAlgorithms(
  storage: SettingsStorage | undefined = undefined,
): AlgorithmKey[] {
  const stored = readStoredString(FILES_ALGORITHMS_KEY, '', storage).split(',');
  const keys = ALL_ALGORITHMS.map((entry) => entry.key).filter((key) => stored.includes(key));
  return keys.length > 0 ? keys : [...DEFAULT_FILES_ALGORITHMS];
}

/** Keys another version wrote and this one does not know are dropped. */
export function writeFilesAlgorithms(
  keys: readonly string[],
  storage: SettingsStorage | undefined = undefined,
): void {
  writeStoredValue(FILES_ALGORITHMS_KEY, keys.filter(isAlgorithmKey).join(','), storage);
}
