// The page actions that the application's keyboard shortcuts reach: the page on screen
// registers what it can do right now (choose a file, calculate, cancel), and the window-wide
// key handler runs it. A shortcut for an action the page on screen lacks can be kept for the
// next page that registers, so Ctrl+O from the settings page opens the dialog on the file page.

import { type RefObject, useEffect, useLayoutEffect, useRef } from 'react';
import { createSafeContext, useOptionalContext } from './createSafeContext';

export type PageAction = 'chooseFile' | 'calculate' | 'cancel';

/** What the page can do now; an action it cannot do at the moment is left out. */
export type PageActions = Partial<Record<PageAction, () => void>>;

export class PageShortcutRegistry {
  private readonly pages: RefObject<PageActions>[] = [];
  private kept: PageAction | null = null;

  /** Registers a shown page's actions, read at each shortcut; answers the unregistration. */
  register(page: RefObject<PageActions>): () => void {
    this.pages.push(page);
    const kept = this.kept;
    this.kept = null;
    if (kept !== null) this.run(kept);
    return () => {
      const index = this.pages.lastIndexOf(page);
      if (index >= 0) this.pages.splice(index, 1);
    };
  }

  /** Runs the action of the page registered last; false when it has no such action now. */
  run(action: PageAction): boolean {
    const handler = this.pages.at(-1)?.current[action];
    if (handler === undefined) return false;
    handler();
    return true;
  }

  /** Keeps an action for the next page to register, which runs it if it can (once). */
  keepForNextPage(action: PageAction): void {
    this.kept = action;
  }
}

export const PageShortcutsContext = createSafeContext<PageShortcutRegistry>(
  'usePageShortcuts',
  'PageShortcutsContext',
);

/**
 * Offers the page's actions to the keyboard shortcuts while the page is shown. Outside the
 * application frame (a page rendered alone) there are no shortcuts and nothing happens.
 */
export function usePageShortcuts(actions: PageActions): void {
  const registry = useOptionalContext(PageShortcutsContext, null);
  const latest = useRef(actions);
  useLayoutEffect(() => {
    latest.current = actions;
  });
  useEffect(() => registry?.register(latest), [registry]);
}
