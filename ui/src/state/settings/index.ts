export { COLOR_SCHEME_STORAGE_KEY, colorSchemeManager, DEFAULT_COLOR_SCHEME } from './colorScheme';
export type { HashDisplayValue, LocaleValue, SettingsActions, SettingsValue } from './contexts';
export { SettingsProvider, type SettingsProviderProps } from './SettingsProvider';
export * from './storage';
export { useHashDisplay } from './useHashDisplay';
export { useLocale } from './useLocale';
export { useSettings } from './useSettings';
export { useSettingsActions } from './useSettingsActions';
