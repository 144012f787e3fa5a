import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installClipboard, removeClipboard } from '../../test-utils/clipboard';
import { installFakeCore } from '../../test-utils/fakeCore';
import { act, fireEvent, render, screen, waitFor } from '../../test-utils/render';
import { ContextMenuArea } from './ContextMenuArea';

beforeEach(() => {
  installFakeCore();
});

afterEach(() => {
  removeClipboard();
});

function anchor(): HTMLElement | null {
  return document.querySelector('[data-testid="context-menu-anchor"]');
}

/** Fires a context-menu request and tells whether the web view's own menu was suppressed. */
function rightClick(element: Element, x = 100, y = 50): boolean {
  return !fireEvent.contextMenu(element, { clientX: x, clientY: y });
}

describe('opening', () => {
  it('opens at the pointer with the items that are offered', () => {
    installClipboard('x');
    render(
      <ContextMenuArea onCopy={() => {}} onPaste={() => {}}>
        <p>digest</p>
      </ContextMenuArea>,
    );
    expect(rightClick(screen.getByText('digest'), 120, 80)).toBe(true);
    expect(screen.getByTestId('context-menu-copy')).toHaveTextContent('Copy');
    expect(screen.getByTestId('context-menu-paste')).toHaveTextContent('Paste');
    expect(anchor()?.style.left).toBe('120px');
    expect(anchor()?.style.top).toBe('80px');
  });

  it.each([
    ['disabled', { disabled: true, onCopy: () => {} }],
    ['offering nothing', {}],
    ['offering only Paste with an unreadable clipboard', { onPaste: () => {} }],
  ])('leaves the web view its own menu when %s', (_name, props) => {
    render(
      <ContextMenuArea {...props}>
        <p>content</p>
      </ContextMenuArea>,
    );
    expect(rightClick(screen.getByText('content'))).toBe(false);
    expect(screen.queryByTestId('context-menu')).toBeNull();
  });

  it('keeps the web view menu over a field when Paste is wanted but the clipboard is unreadable', () => {
    installClipboard('x', { readable: false });
    render(
      <ContextMenuArea onCopy={() => {}} onPaste={() => {}}>
        <textarea aria-label="field" />
        <p>label</p>
      </ContextMenuArea>,
    );
    expect(rightClick(screen.getByLabelText('field'))).toBe(false);
    // Outside the field the Copy menu still opens, without Paste.
    expect(rightClick(screen.getByText('label'))).toBe(true);
    expect(screen.getByTestId('context-menu-copy')).toBeInTheDocument();
    expect(screen.queryByTestId('context-menu-paste')).toBeNull();
  });

  it.each([
    [
      'a large element, at most 24 px inside',
      { left: 10, top: 20, width: 300, height: 100 },
      34,
      44,
    ],
    ['a small element, at half its size', { left: 10, top: 20, width: 15, height: 9 }, 18, 25],
  ])('opens a keyboard request inside %s', (_name, rect, x, y) => {
    render(
      <ContextMenuArea onCopy={() => {}}>
        <p>digest</p>
      </ContextMenuArea>,
    );
    const target = screen.getByText('digest');
    target.getBoundingClientRect = () => ({ ...rect, right: 0, bottom: 0, x: 0, y: 0 }) as DOMRect;
    expect(rightClick(target, 0, 0)).toBe(true);
    expect(anchor()?.style.left).toBe(`${x}px`);
    expect(anchor()?.style.top).toBe(`${y}px`);
  });
});

describe('items', () => {
  it('offers Cut, Copy, Paste and Select all in that order, acting on the field with its focus', () => {
    installClipboard('x');
    const acted: [string, Element | null][] = [];
    const record = (name: string) => () => acted.push([name, document.activeElement]);
    render(
      <ContextMenuArea
        onCut={record('cut')}
        onCopy={record('copy')}
        onPaste={record('paste')}
        onSelectAll={record('selectAll')}
      >
        <textarea aria-label="field" />
      </ContextMenuArea>,
    );
    const field = screen.getByLabelText('field');
    field.focus();
    rightClick(field);
    const items = screen.getAllByRole('menuitem').map((item) => item.dataset.testid);
    expect(items).toEqual([
      'context-menu-cut',
      'context-menu-copy',
      'context-menu-paste',
      'context-menu-select-all',
    ]);
    expect(screen.getByTestId('context-menu-cut')).toHaveTextContent('Cut');
    expect(screen.getByTestId('context-menu-select-all')).toHaveTextContent('Select all');

    // Reached from the keyboard the item has the focus; the field gets it back before acting.
    (screen.getByTestId('context-menu-select-all') as HTMLElement).focus();
    fireEvent.click(screen.getByTestId('context-menu-select-all'));
    expect(acted).toEqual([['selectAll', field]]);
  });

  it('puts the focus on the first item when opened from the keyboard', async () => {
    render(
      <ContextMenuArea onCopy={() => {}} onSelectAll={() => {}}>
        <textarea aria-label="field" />
      </ContextMenuArea>,
    );
    const field = screen.getByLabelText('field');
    field.focus();
    rightClick(field, 0, 0);
    await waitFor(() =>
      expect(document.activeElement).toBe(screen.getByTestId('context-menu-copy')),
    );
  });
});

describe('closing', () => {
  function openMenu(onCopy = vi.fn()) {
    render(
      <ContextMenuArea onCopy={onCopy}>
        <p>digest</p>
      </ContextMenuArea>,
    );
    rightClick(screen.getByText('digest'));
    expect(screen.getByTestId('context-menu')).toBeInTheDocument();
    return onCopy;
  }

  it('acts and closes when an item is clicked', () => {
    const onCopy = openMenu();
    fireEvent.click(screen.getByTestId('context-menu-copy'));
    expect(onCopy).toHaveBeenCalledTimes(1);
    expect(screen.queryByTestId('context-menu')).toBeNull();
  });

  it('keeps the focus where it was when an item is pressed', () => {
    openMenu();
    const item = screen.getByTestId('context-menu-copy');
    expect(fireEvent.mouseDown(item)).toBe(false);
  });

  it.each([
    ['a click elsewhere', () => fireEvent.click(document.body)],
    ['a scroll', () => fireEvent.scroll(window)],
    ['the window losing the focus', () => fireEvent.blur(window)],
  ])('closes on %s', (_name, happen) => {
    openMenu();
    act(happen);
    expect(screen.queryByTestId('context-menu')).toBeNull();
  });

  it('reopens at the new place on another context request', () => {
    openMenu();
    rightClick(screen.getByText('digest'), 300, 200);
    expect(screen.getAllByTestId('context-menu')).toHaveLength(1);
    expect(anchor()?.style.left).toBe('300px');
  });

  it('closes on Escape, which goes no further, and gives the focus back where it was', () => {
    const outside = vi.fn();
    window.addEventListener('keydown', outside);
    render(
      <ContextMenuArea onCopy={() => {}}>
        <textarea aria-label="field" />
      </ContextMenuArea>,
    );
    const field = screen.getByLabelText('field');
    field.focus();
    rightClick(field);
    (screen.getByTestId('context-menu-copy') as HTMLElement).focus();
    fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' });
    expect(screen.queryByTestId('context-menu')).toBeNull();
    expect(document.activeElement).toBe(field);
    expect(outside).not.toHaveBeenCalled();
    window.removeEventListener('keydown', outside);
  });

  it('drops its window listeners once closed', () => {
    const removed = vi.spyOn(window, 'removeEventListener');
    openMenu();
    fireEvent.click(document.body);
    const events = removed.mock.calls.map(([type]) => type);
    expect(events).toEqual(expect.arrayContaining(['click', 'contextmenu', 'scroll', 'blur']));
    removed.mockRestore();
  });
});
