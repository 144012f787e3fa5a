import { useContext } from 'react';
import { HashTextContext, type HashTextValue } from './contexts';

export function useHashText(): HashTextValue {
  const value = useContext(HashTextContext);
  if (value === null) {
    throw new Error('useHashText must be used within HashProvider');
  }
  return value;
}
