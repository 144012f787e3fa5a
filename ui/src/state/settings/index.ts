export { COLOR_SCHEME_STORAGE_KEY, colorSchemeManager, DEFAULT_COLOR_SCHEME } from './colorScheme';
export {
  type HashDisplayValue,
  type LocaleValue,
  type SettingsActions,
  type SettingsValue,
  useHashDisplay,
  useLocale,
  useSettings,
  useSettingsActions,
} from './contexts';
export { SettingsProvider, type SettingsProviderProps } from './SettingsProvider';
export * from './storage';
