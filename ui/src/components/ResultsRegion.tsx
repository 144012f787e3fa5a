import type { ReactNode, Ref } from 'react';

export interface ResultsRegionProps {
  /** Where the focus goes when a calculation ends (useResultsFocus). */
  ref: Ref<HTMLElement>;
  /** The region's name for assistive technology while it holds results. */
  label: string;
  hasResults: boolean;
  children: ReactNode;
}

/**
 * The results of a page as a named region that can take the focus, so a keyboard user lands on
 * them when a calculation ends, and the next Tab reaches their controls.
 */
export function ResultsRegion({ ref, label, hasResults, children }: ResultsRegionProps) {
  return (
    <section
      ref={ref}
      tabIndex={-1}
      aria-label={hasResults ? label : undefined}
      data-testid="results-region"
      // Brought into view, the results start below the window's fixed header, not under it.
      style={{ scrollMarginTop: 72 }}
    >
      {children}
    </section>
  );
}
