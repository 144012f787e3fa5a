import { useContext } from 'react';
import { LocaleContext, type LocaleValue } from './contexts';

export function useLocale(): LocaleValue {
  const value = useContext(LocaleContext);
  if (value === null) {
    throw new Error('useLocale must be used within SettingsProvider');
  }
  return value;
}
