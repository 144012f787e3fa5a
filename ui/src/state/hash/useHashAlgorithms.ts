import { useContext } from 'react';
import { HashAlgorithmsContext, type HashAlgorithmsValue } from './contexts';

export function useHashAlgorithms(): HashAlgorithmsValue {
  const value = useContext(HashAlgorithmsContext);
  if (value === null) {
    throw new Error('useHashAlgorithms must be used within HashProvider');
  }
  return value;
}
