import { useContext } from 'react';
import { type HashActions, HashActionsContext } from './contexts';

export function useHashActions(): HashActions {
  const value = useContext(HashActionsContext);
  if (value === null) {
    throw new Error('useHashActions must be used within HashProvider');
  }
  return value;
}
