// Replaces the web view's own context menu over a piece of the page by a small menu: Cut, Copy,
// Paste and Select all, as the piece offers them. Opened by the mouse, the menu leaves the focus
// where it is, so the selection and caret of the field under it survive until an item acts on
// them; opened from the keyboard, it takes the focus so its items can be reached. Either way an
// item, or Escape, gives the focus back to where it was when the menu opened.

import { Box, Menu, Portal } from '@mantine/core';
import { IconClipboard, IconCopy, IconCut, IconSelectAll } from '@tabler/icons-react';
import { type MouseEvent, type ReactNode, useCallback, useEffect, useRef, useState } from 'react';
import { canReadClipboard } from '../lib/clipboard';
import { useLocale } from '../state/settings';

export interface ContextMenuAreaProps {
  children: ReactNode;
  onCopy?: () => void;
  onPaste?: () => void;
  onCut?: () => void;
  onSelectAll?: () => void;
  disabled?: boolean;
}

interface OpenMenu {
  x: number;
  y: number;
  id: number;
  fromKeyboard: boolean;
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
  onCut,
  onSelectAll,
  disabled = false,
}: ContextMenuAreaProps) {
  const { t } = useLocale();
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const openings = useRef(0);
  const focusBefore = useRef<HTMLElement | null>(null);
  const dropdown = useRef<HTMLDivElement>(null);

  const pasteOffered = onPaste !== undefined && canReadClipboard();
  const editing = onCut !== undefined || onSelectAll !== undefined;
  const active = !disabled && (onCopy !== undefined || pasteOffered || editing);

  const close = useCallback(() => setMenu(null), []);

  /** Gives the focus back if the menu had taken it; a focus moved elsewhere stays there. */
  const restoreFocus = useCallback(() => {
    const before = focusBefore.current;
    const active = document.activeElement;
    const inMenu =
      active === null || active === document.body || dropdown.current?.contains(active);
    if (before?.isConnected && inMenu) before.focus();
  }, []);

  const handleContextMenu = (event: MouseEvent<HTMLDivElement>) => {
    if (!active) return;
    // A field that wants Paste but cannot read the clipboard keeps the web view's own menu,
    // whose paste still works.
    if (onPaste !== undefined && !pasteOffered && isEditable(event.target)) return;
    event.preventDefault();
    openings.current += 1;
    const target = event.target instanceof Element ? event.target : event.currentTarget;
    focusBefore.current =
      document.activeElement instanceof HTMLElement ? document.activeElement : null;
    setMenu({
      ...menuPosition(event.clientX, event.clientY, target),
      id: openings.current,
      fromKeyboard: event.clientX === 0 && event.clientY === 0,
    });
  };

  const isOpen = menu !== null;
  useEffect(() => {
    if (!isOpen) return;
    // Escape is caught before anything else sees it: it closes this menu and nothing more (not
    // a dialog around it, nor the running calculation).
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      close();
      restoreFocus();
    };
    // Context requests and scrolls are caught before the page sees them, so a new request
    // reopens the menu at its own place; clicks are caught after items have acted.
    window.addEventListener('keydown', onKeyDown, true);
    window.addEventListener('click', close);
    window.addEventListener('contextmenu', close, true);
    window.addEventListener('scroll', close, true);
    window.addEventListener('blur', close);
    return () => {
      window.removeEventListener('keydown', onKeyDown, true);
      window.removeEventListener('click', close);
      window.removeEventListener('contextmenu', close, true);
      window.removeEventListener('scroll', close, true);
      window.removeEventListener('blur', close);
    };
  }, [isOpen, close, restoreFocus]);

  // A menu opened from the keyboard takes the focus onto its first item; the arrow keys move on.
  const openedFromKeyboard = menu?.fromKeyboard === true;
  const openingId = menu?.id;
  useEffect(() => {
    if (!openedFromKeyboard || openingId === undefined) return;
    const frame = requestAnimationFrame(() => {
      dropdown.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
    });
    return () => cancelAnimationFrame(frame);
  }, [openedFromKeyboard, openingId]);

  // The focus goes back first, so an item acts on the field's own selection and caret.
  const act = (operation: (() => void) | undefined) => {
    close();
    restoreFocus();
    operation?.();
  };

  const keepFocus = (event: MouseEvent) => event.preventDefault();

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
            <Menu.Dropdown ref={dropdown} data-testid="context-menu">
              {onCut !== undefined && (
                <Menu.Item
                  leftSection={<IconCut size={16} />}
                  onMouseDown={keepFocus}
                  onClick={() => act(onCut)}
                  data-testid="context-menu-cut"
                >
                  {t.cut}
                </Menu.Item>
              )}
              {onCopy !== undefined && (
                <Menu.Item
                  leftSection={<IconCopy size={16} />}
                  onMouseDown={keepFocus}
                  onClick={() => act(onCopy)}
                  data-testid="context-menu-copy"
                >
                  {t.copy}
                </Menu.Item>
              )}
              {pasteOffered && (
                <Menu.Item
                  leftSection={<IconClipboard size={16} />}
                  onMouseDown={keepFocus}
                  onClick={() => act(onPaste)}
                  data-testid="context-menu-paste"
                >
                  {t.paste}
                </Menu.Item>
              )}
              {onSelectAll !== undefined && (
                <>
                  {(onCut !== undefined || onCopy !== undefined || pasteOffered) && (
                    <Menu.Divider />
                  )}
                  <Menu.Item
                    leftSection={<IconSelectAll size={16} />}
                    onMouseDown={keepFocus}
                    onClick={() => act(onSelectAll)}
                    data-testid="context-menu-select-all"
                  >
                    {t.selectAll}
                  </Menu.Item>
                </>
              )}
            </Menu.Dropdown>
          </Menu>
        </Portal>
      )}
    </Box>
  );
}
