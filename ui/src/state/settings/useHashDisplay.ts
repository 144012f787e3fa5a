import { useContext } from 'react';
import { HashDisplayContext, type HashDisplayValue } from './contexts';

export function useHashDisplay(): HashDisplayValue {
  const value = useContext(HashDisplayContext);
  if (value === null) {
    throw new Error('useHashDisplay must be used within SettingsProvider');
  }
  return value;
}
