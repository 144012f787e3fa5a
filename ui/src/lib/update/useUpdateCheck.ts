// The settings page's manual update check. At most one check is in flight; leaving the page
// cancels it, and nothing of a cancelled check reaches the page afterwards.

import { useCallback, useEffect, useRef, useState } from 'react';
import { failureText } from './failureText';
import { fetchUpdateInfo, type UpdateInfo } from './fetchUpdateInfo';

export interface UpdateCheck {
  loading: boolean;
  result: UpdateInfo | null;
  error: string | null;
  checkUpdates: () => Promise<void>;
  clearResult: () => void;
  clearError: () => void;
  setError: (text: string) => void;
}

export function useUpdateCheck(): UpdateCheck {
  const [loading, setLoading] = useState(false);
  const [result, setResult] = useState<UpdateInfo | null>(null);
  const [error, setErrorText] = useState<string | null>(null);
  // Refs, not state: a second click in the same event turn must already see the first one.
  const inFlight = useRef(false);
  const current = useRef<AbortController | null>(null);
  const shown = useRef(true);

  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
      current.current?.abort();
      current.current = null;
    };
  }, []);

  const checkUpdates = useCallback(async () => {
    if (inFlight.current) return;
    const controller = new AbortController();
    current.current = controller;
    inFlight.current = true;
    setLoading(true);
    setResult(null);
    setErrorText(null);
    try {
      const info = await fetchUpdateInfo({ signal: controller.signal });
      if (shown.current && !controller.signal.aborted) setResult(info);
    } catch (failure) {
      if (shown.current && !controller.signal.aborted) setErrorText(failureText(failure));
    } finally {
      if (current.current === controller) current.current = null;
      inFlight.current = false;
      if (shown.current) setLoading(false);
    }
  }, []);

  const clearResult = useCallback(() => setResult(null), []);
  const clearError = useCallback(() => setErrorText(null), []);
  const setError = useCallback((text: string) => setErrorText(text), []);

  return { loading, result, error, checkUpdates, clearResult, clearError, setError };
}
