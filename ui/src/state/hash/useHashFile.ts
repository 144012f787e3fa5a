import { useContext } from 'react';
import { HashFileContext, type HashFileValue } from './contexts';

export function useHashFile(): HashFileValue {
  const value = useContext(HashFileContext);
  if (value === null) {
    throw new Error('useHashFile must be used within HashProvider');
  }
  return value;
}
