import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../bridge/commands';
import { COPY_FEEDBACK_MS } from './feedback';
import { useMountedRef } from './useMountedRef';

/**
 * The success look of one copy control: `track` a copy, and `copied` is true for
 * COPY_FEEDBACK_MS after it succeeds (a new success restarts the time); a failure goes to
 * `onError`. Nothing happens once the control is gone.
 */
export function useCopyFeedback(onError: (message: string) => void) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const mounted = useMountedRef();
  const reportTo = useRef(onError);
  useEffect(() => {
    reportTo.current = onError;
  });

  useEffect(() => () => clearTimeout(timer.current), []);

  const track = useCallback(
    (copy: Promise<string>) => {
      copy.then(
        () => {
          if (!mounted.current) return;
          setCopied(true);
          clearTimeout(timer.current);
          timer.current = setTimeout(() => setCopied(false), COPY_FEEDBACK_MS);
        },
        (reason: unknown) => {
          if (mounted.current) reportTo.current(errorText(reason));
        },
      );
    },
    [mounted],
  );

  return { copied, track };
}
