import { useContext } from 'react';
import { SettingsContext, type SettingsValue } from './contexts';

export function useSettings(): SettingsValue {
  const value = useContext(SettingsContext);
  if (value === null) {
    throw new Error('useSettings must be used within SettingsProvider');
  }
  return value;
}
