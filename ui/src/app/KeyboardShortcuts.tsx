// The window-wide keyboard shortcuts: F1 opens the help document, Ctrl+O chooses a file (on the
// file page, which it shows first when needed), Ctrl+Enter calculates and Escape cancels on the
// page that can, and Ctrl+A outside a field does not select the whole interface.

import { useEffect, useRef } from 'react';
import { useNavigate } from 'react-router-dom';
import { errorText, openHelpDocumentation } from '../bridge/commands';
import type { PageShortcutRegistry } from '../state/pageShortcuts';
import { pageRow } from './routes';
import { shortcutOf } from './shortcuts';

export interface KeyboardShortcutsProps {
  registry: PageShortcutRegistry;
  onError: (message: string) => void;
}

const FIELD = 'input, textarea, select, [contenteditable=""], [contenteditable="true"]';

// A dialog or an open menu owns the keys pressed in it: Escape closes it, and Enter acts in it.
const OVERLAY = '[role="dialog"], [role="menu"], [role="listbox"]';

function within(target: EventTarget | null, selector: string): boolean {
  return target instanceof Element && target.closest(selector) !== null;
}

export function KeyboardShortcuts({ registry, onError }: KeyboardShortcutsProps) {
  const navigate = useNavigate();
  const latest = useRef({ navigate, onError });
  useEffect(() => {
    latest.current = { navigate, onError };
  });
  const helpBusy = useRef(false);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.isComposing) return;
      const shortcut = shortcutOf(event);
      if (shortcut === null) return;
      if (shortcut === 'selectAll') {
        if (!within(event.target, FIELD)) event.preventDefault();
        return;
      }
      // A held key repeats its press; the actions below run once per press.
      if (event.repeat) {
        event.preventDefault();
        return;
      }
      if (shortcut === 'help') {
        event.preventDefault();
        if (helpBusy.current) return;
        helpBusy.current = true;
        openHelpDocumentation()
          .catch((reason: unknown) => latest.current.onError(errorText(reason)))
          .finally(() => {
            helpBusy.current = false;
          });
        return;
      }
      if (within(event.target, OVERLAY) || document.querySelector('[aria-modal="true"]')) return;
      if (registry.run(shortcut)) {
        event.preventDefault();
      } else if (shortcut === 'chooseFile') {
        event.preventDefault();
        registry.keepForNextPage('chooseFile');
        latest.current.navigate(pageRow('file').path);
      }
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [registry]);

  return null;
}
