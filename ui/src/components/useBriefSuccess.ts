// The short success look of a button (copied, exported, saved), for every button that has one.
// The look belongs to a subject, what the action worked on: a list, a table's version, a row. When
// the subject on screen changes (a new calculation, rows that streamed in), the look ends at once,
// so it never claims that what is shown now was copied or saved.

import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../bridge/commands';
import { useMountedRef } from './useMountedRef';

/** How long a success look stays. */
export const COPY_FEEDBACK_MS = 1500;

/** The subject of a button whose look belongs to nothing in particular. */
const ANY = Symbol('any subject');

export interface BriefSuccess {
  /** True while the success look of `subject` shows. */
  isShown: (subject?: unknown) => boolean;
  /** An action started with `runAlone` is in flight. */
  busy: boolean;
  /**
   * Follows an action: when it settles with anything but false the look of `subject` shows for
   * COPY_FEEDBACK_MS (a new success restarts the time); a failure goes to onError.
   */
  track: (action: Promise<unknown>, subject?: unknown) => void;
  /**
   * Starts an action unless one started this way is still in flight (a second click before the
   * redraw included); `start` answers null when there is nothing to do. The look ends while it
   * runs.
   */
  runAlone: (start: () => Promise<unknown> | null, subject?: unknown) => void;
}

/** Nothing happens once the button is gone: no look, no timer, no report. */
export function useBriefSuccess(onError: (message: string) => void): BriefSuccess {
  const [shown, setShown] = useState<{ subject: unknown } | null>(null);
  const [busy, setBusy] = useState(false);
  // The rendered flag lags a render behind; the guard stops a second start before the redraw.
  const busyGuard = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const mounted = useMountedRef();
  const reportTo = useRef(onError);
  useEffect(() => {
    reportTo.current = onError;
  });
  useEffect(() => () => clearTimeout(timer.current), []);

  const track = useCallback(
    (action: Promise<unknown>, subject: unknown = ANY) => {
      action.then(
        (outcome) => {
          if (!mounted.current || outcome === false) return;
          setShown({ subject });
          clearTimeout(timer.current);
          timer.current = setTimeout(() => setShown(null), COPY_FEEDBACK_MS);
        },
        (reason: unknown) => {
          if (mounted.current) reportTo.current(errorText(reason));
        },
      );
    },
    [mounted],
  );

  const runAlone = useCallback(
    (start: () => Promise<unknown> | null, subject: unknown = ANY) => {
      if (busyGuard.current) return;
      const action = start();
      if (action === null) return;
      busyGuard.current = true;
      setBusy(true);
      clearTimeout(timer.current);
      setShown(null);
      track(action, subject);
      action
        .catch(() => {
          // Reported by track.
        })
        .finally(() => {
          busyGuard.current = false;
          if (mounted.current) setBusy(false);
        });
    },
    [mounted, track],
  );

  const isShown = useCallback(
    (subject: unknown = ANY) => shown !== null && Object.is(shown.subject, subject),
    [shown],
  );

  return { isShown, busy, track, runAlone };
}
