import { useContext } from 'react';
import { type SettingsActions, SettingsActionsContext } from './contexts';

export function useSettingsActions(): SettingsActions {
  const value = useContext(SettingsActionsContext);
  if (value === null) {
    throw new Error('useSettingsActions must be used within SettingsProvider');
  }
  return value;
}
