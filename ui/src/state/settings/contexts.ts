import { createContext } from 'react';
import type { MessageTable } from '../../i18n/locales/en';
import type { ExportFormat, Settings } from './storage';

export interface SettingsActions {
  setLocale: (code: string) => void;
  setAutoUpdate: (value: boolean) => void;
  setCanDragDrop: (value: boolean) => void;
  setShowHeaderThemeButton: (value: boolean) => void;
  setShowHeaderLanguageButton: (value: boolean) => void;
  setShowPageHeaders: (value: boolean) => void;
  setUppercaseHashes: (value: boolean) => void;
  setExportFormat: (format: ExportFormat | string) => void;
  resetSettings: () => void;
}

export interface LocaleValue {
  locale: string;
  t: MessageTable;
}

export interface HashDisplayValue {
  uppercaseHashes: boolean;
}

export interface SettingsValue extends Settings, SettingsActions {
  isFlatpak: boolean;
  isFlatpakResolved: boolean;
  t: MessageTable;
}

// Four contexts so that a change re-renders only its readers: result rows read the display flag,
// texts the locale, and controls that only write settings read the never-changing actions.
export const SettingsActionsContext = createContext<SettingsActions | null>(null);
export const LocaleContext = createContext<LocaleValue | null>(null);
export const HashDisplayContext = createContext<HashDisplayValue | null>(null);
export const SettingsContext = createContext<SettingsValue | null>(null);
