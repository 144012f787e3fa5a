import { useEffect, useRef } from 'react';

/**
 * Focuses the results without the jump a focus scroll makes: the view moves only when the
 * results are out of it, and then to their top, not to the middle of a long list.
 */
function showResults(region: HTMLElement | null): void {
  if (region === null) return;
  region.focus({ preventScroll: true });
  const { top, bottom } = region.getBoundingClientRect();
  if (top >= window.innerHeight || bottom <= 0) region.scrollIntoView({ block: 'start' });
}

/**
 * Where the keyboard focus goes when a calculation ends. The control that started it is gone or
 * disabled meanwhile, so the focus would fall to the page's body and the next Tab start over at
 * the top: it goes to the results instead, or, when there are none (cancelled), to `idle` (the
 * Calculate button). A focus the user moved elsewhere during the calculation stays where it is.
 */
export function useResultsFocus(loading: boolean, hasResults: boolean) {
  const results = useRef<HTMLElement>(null);
  const idle = useRef<HTMLButtonElement>(null);
  const wasLoading = useRef(loading);
  const focusAtStart = useRef<Element | null>(null);

  useEffect(() => {
    if (loading && !wasLoading.current) {
      focusAtStart.current = document.activeElement;
    } else if (!loading && wasLoading.current) {
      const active = document.activeElement;
      const lost = active === null || active === document.body || active === focusAtStart.current;
      // A failure opens the error dialog, which takes the focus itself.
      if (lost && document.querySelector('[aria-modal="true"]') === null) {
        if (hasResults) showResults(results.current);
        else idle.current?.focus();
      }
      focusAtStart.current = null;
    }
    wasLoading.current = loading;
  }, [loading, hasResults]);

  return { results, idle };
}
