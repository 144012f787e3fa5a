import type { MessageTable } from '../../i18n/locales/en';
import type { AlgorithmKey } from '../../lib/algorithms';
import { createSafeContext, useSafeContext } from '../createSafeContext';
import type { ExportFormat, Settings } from './storage';

export interface SettingsActions {
  setLocale: (code: string) => void;
  setAutoUpdate: (value: boolean) => void;
  setCanDragDrop: (value: boolean) => void;
  setFindPublishedDigest: (value: boolean) => void;
  setShowHeaderThemeButton: (value: boolean) => void;
  setShowHeaderLanguageButton: (value: boolean) => void;
  setShowPageHeaders: (value: boolean) => void;
  setUppercaseHashes: (value: boolean) => void;
  setExportFormat: (format: ExportFormat | string) => void;
  setCompactResults: (value: boolean) => void;
  resetSettings: () => void;
  setAutoCalculate: (value: boolean) => void;
  setSystemKeyrings: (value: boolean) => void;
  setCompareClipboard: (value: boolean) => void;
  /** Any order, repeats and all: kept in catalogue order, each once. */
  setFileManagerAlgorithms: (keys: readonly AlgorithmKey[]) => void;
}

export interface LocaleValue {
  locale: string;
  t: MessageTable;
}

export interface HashDisplayValue {
  uppercaseHashes: boolean;
  compactResults: boolean;
}

export interface SettingsValue extends Settings, SettingsActions {
  isFlatpak: boolean;
  isFlatpakResolved: boolean;
  t: MessageTable;
}

// Four contexts so that a change re-renders only its readers: result rows read the display flag,
// texts the locale, and controls that only write settings read the never-changing actions.
export const SettingsActionsContext = createSafeContext<SettingsActions>(
  'useSettingsActions',
  'SettingsProvider',
);
export const LocaleContext = createSafeContext<LocaleValue>('useLocale', 'SettingsProvider');
export const HashDisplayContext = createSafeContext<HashDisplayValue>(
  'useHashDisplay',
  'SettingsProvider',
);
export const SettingsContext = createSafeContext<SettingsValue>('useSettings', 'SettingsProvider');

export const useSettingsActions = (): SettingsActions => useSafeContext(SettingsActionsContext);
export const useLocale = (): LocaleValue => useSafeContext(LocaleContext);
export const useHashDisplay = (): HashDisplayValue => useSafeContext(HashDisplayContext);
export const useSettings = (): SettingsValue => useSafeContext(SettingsContext);
