// A page change starts the new page at its top. The document scrolls, not the page, so without
// this the next page would open at the previous one's offset, its top (the file page's path
// field) scrolled out of sight.

import { useLayoutEffect, useRef } from 'react';
import { useLocation } from 'react-router-dom';

/** Render once inside the router; it draws nothing. */
export function ScrollToTop() {
  const { pathname } = useLocation();
  const shown = useRef(pathname);

  // Before paint, so the new page is never drawn at the old offset first.
  useLayoutEffect(() => {
    if (shown.current === pathname) return;
    shown.current = pathname;
    window.scrollTo({ top: 0, left: 0, behavior: 'instant' });
  }, [pathname]);

  return null;
}
