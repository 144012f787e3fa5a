// Replaces the web view's own context menu over a piece of the page by a small Copy/Paste menu.
// The menu never takes the focus, so the selection and caret of the field under it survive until
// an item acts on them.

import { Box, Menu, Portal } from '@mantine/core';
import { IconClipboard, IconCopy } from '@tabler/icons-react';
import { type MouseEvent, type ReactNode, useCallback, useEffect, useRef, useState } from 'react';
import { canReadClipboard } from '../lib/clipboard';
import { useLocale } from '../state/settings';

export interface ContextMenuAreaProps {
  children: ReactNode;
  onCopy?: () => void;
  onPaste?: () => void;
  disabled?: boolean;
}

interface OpenMenu {
  x: number;
  y: number;
  id: number;
}

/** How far inside an element a keyboard-opened menu appears, at most. */
const KEYBOARD_INSET_PX = 24;

function isEditable(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  return target.closest('input, textarea, [contenteditable=""], [contenteditable="true"]') !== null;
}

/** Where the menu opens: at the pointer, or just inside the element for a keyboard request. */
export function menuPosition(
  clientX: number,
  clientY: number,
  element: Element | null,
): { x: number; y: number } {
  if (clientX !== 0 || clientY !== 0 || element === null) return { x: clientX, y: clientY };
  const rect = element.getBoundingClientRect();
  return {
    x: Math.round(rect.left + Math.min(rect.width / 2, KEYBOARD_INSET_PX)),
    y: Math.round(rect.top + Math.min(rect.height / 2, KEYBOARD_INSET_PX)),
  };
}

export function ContextMenuArea({
  children,
  onCopy,
  onPaste,
  disabled = false,
}: ContextMenuAreaProps) {
  const { t } = useLocale();
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const openings = useRef(0);

  const pasteOffered = onPaste !== undefined && canReadClipboard();
  const active = !disabled && (onCopy !== undefined || pasteOffered);

  const close = useCallback(() => setMenu(null), []);

  const handleContextMenu = (event: MouseEvent<HTMLDivElement>) => {
    if (!active) return;
    // A field that wants Paste but cannot read the clipboard keeps the web view's own menu,
    // whose paste still works.
    if (onPaste !== undefined && !pasteOffered && isEditable(event.target)) return;
    event.preventDefault();
    openings.current += 1;
    const target = event.target instanceof Element ? event.target : event.currentTarget;
    setMenu({ ...menuPosition(event.clientX, event.clientY, target), id: openings.current });
  };

  const isOpen = menu !== null;
  useEffect(() => {
    if (!isOpen) return;
    // Context requests and scrolls are caught before the page sees them, so a new request
    // reopens the menu at its own place; clicks are caught after items have acted.
    window.addEventListener('click', close);
    window.addEventListener('contextmenu', close, true);
    window.addEventListener('scroll', close, true);
    window.addEventListener('blur', close);
    return () => {
      window.removeEventListener('click', close);
      window.removeEventListener('contextmenu', close, true);
      window.removeEventListener('scroll', close, true);
      window.removeEventListener('blur', close);
    };
  }, [isOpen, close]);

  const act = (operation: (() => void) | undefined) => {
    close();
    operation?.();
  };

  return (
    <Box w="100%" onContextMenu={handleContextMenu}>
      {children}
      {menu !== null && (
        <Portal>
          <Menu
            key={menu.id}
            opened
            onChange={(opened) => {
              if (!opened) close();
            }}
            position="bottom-start"
            offset={0}
            width={160}
            shadow="md"
            trapFocus={false}
            returnFocus={false}
            withInitialFocusPlaceholder={false}
          >
            <Menu.Target>
              <div
                aria-hidden
                data-testid="context-menu-anchor"
                style={{
                  position: 'fixed',
                  left: menu.x,
                  top: menu.y,
                  width: 1,
                  height: 1,
                  pointerEvents: 'none',
                }}
              />
            </Menu.Target>
            <Menu.Dropdown data-testid="context-menu">
              {onCopy !== undefined && (
                <Menu.Item
                  leftSection={<IconCopy size={16} />}
                  onMouseDown={(event) => event.preventDefault()}
                  onClick={() => act(onCopy)}
                  data-testid="context-menu-copy"
                >
                  {t.copy}
                </Menu.Item>
              )}
              {pasteOffered && (
                <Menu.Item
                  leftSection={<IconClipboard size={16} />}
                  onMouseDown={(event) => event.preventDefault()}
                  onClick={() => act(onPaste)}
                  data-testid="context-menu-paste"
                >
                  {t.paste}
                </Menu.Item>
              )}
            </Menu.Dropdown>
          </Menu>
        </Portal>
      )}
    </Box>
  );
}
