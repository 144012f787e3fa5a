import { useContext } from 'react';
import type { HashProgress } from '../../bridge/commands';
import { HashProgressContext } from './contexts';

/** The running file calculation's latest progress; null when none runs or outside the provider. */
export function useHashProgress(): HashProgress | null {
  return useContext(HashProgressContext);
}
