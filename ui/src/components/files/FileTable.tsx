// A table of files that stays smooth at 100,000 rows: only the rows in view (and a few around
// them) are in the document. Generic over what a row holds: the caller gives the row count, the
// columns and a version that changes whenever any row did; each column renders a row by index.
// A real table laid out as a grid, so screen readers still read rows and cells. The caller may
// let columns sort (it orders the rows; the header says which way), and give each row a menu,
// opened by a right click or the menu key; the arrow keys walk the rows, one focused at a time.

import { Menu, UnstyledButton } from '@mantine/core';
import { IconChevronDown, IconChevronUp } from '@tabler/icons-react';
import { useVirtualizer } from '@tanstack/react-virtual';
import {
  type CSSProperties,
  type KeyboardEvent,
  type MouseEvent,
  memo,
  type ReactNode,
  useEffect,
  useRef,
  useState,
} from 'react';

export interface FileTableColumn {
  id: string;
  header: ReactNode;
  /** A CSS grid track: a fixed width such as "90px" or a share such as "minmax(0, 2fr)". */
  width: string;
  align?: 'left' | 'right' | 'center';
  render: (index: number) => ReactNode;
  /** The header is a button that asks the caller to sort by this column. */
  sortable?: boolean;
}

export interface FileTableSort {
  column: string;
  descending: boolean;
}

export interface FileTableMenuItem {
  label: string;
  testId: string;
  icon?: ReactNode;
  onClick: () => void;
}

export interface FileTableProps {
  rowCount: number;
  columns: readonly FileTableColumn[];
  /** Changes whenever any row changed, so the rows in view draw again. */
  version: number;
  /** The attributes a row carries for its index (tests and styles find rows by them). */
  rowProps?: (index: number) => Record<string, string | undefined>;
  height: string;
  label: string;
  /** A row's height in pixels when rows differ (ROW_HEIGHT or TALL_ROW_HEIGHT); ROW_HEIGHT if absent. */
  rowHeight?: (index: number) => number;
  /** The order the caller shows the rows in, and how to ask for another. */
  sort?: FileTableSort | null;
  onSort?: (column: string) => void;
  /** What a row's menu offers; no menu when absent or empty. */
  rowMenu?: (index: number) => FileTableMenuItem[];
}

export const ROW_HEIGHT = 34;

/** A row of two lines, such as a mismatch's expected and computed digests. */
export const TALL_ROW_HEIGHT = 48;

const BORDER = '1px solid var(--mantine-color-default-border)';

function cellStyle(column: FileTableColumn): CSSProperties {
  return {
    minWidth: 0,
    overflow: 'hidden',
    textOverflow: 'ellipsis',
    whiteSpace: 'nowrap',
    textAlign: column.align ?? 'left',
    padding: 0,
  };
}

interface RowProps {
  index: number;
  top: number;
  height: number;
  focused: boolean;
  columns: readonly FileTableColumn[];
  template: string;
  version: number;
  rowProps?: FileTableProps['rowProps'];
}

const Row = memo(function Row({
  index,
  top,
  height,
  focused,
  columns,
  template,
  rowProps,
}: RowProps) {
  return (
    <tr
      data-testid="file-row"
      data-row-index={index}
      aria-rowindex={index + 2}
      tabIndex={focused ? 0 : -1}
      {...rowProps?.(index)}
      style={{
        position: 'absolute',
        transform: `translateY(${top}px)`,
        width: '100%',
        height,
        display: 'grid',
        gridTemplateColumns: template,
        alignItems: 'center',
        gap: 12,
        padding: '0 12px',
        borderBottom: BORDER,
        boxSizing: 'border-box',
      }}
    >
      {columns.map((column) => (
        <td key={column.id} style={cellStyle(column)}>
          {column.render(index)}
        </td>
      ))}
    </tr>
  );
});

const NEXT_ROW: Record<string, (index: number, count: number, page: number) => number> = {
  ArrowDown: (index, count) => Math.min(count - 1, index + 1),
  ArrowUp: (index) => Math.max(0, index - 1),
  PageDown: (index, count, page) => Math.min(count - 1, index + page),
  PageUp: (index, _count, page) => Math.max(0, index - page),
  Home: () => 0,
  End: (_index, count) => count - 1,
};

export function FileTable({
  rowCount,
  columns,
  version,
  rowProps,
  height,
  label,
  rowHeight,
  sort,
  onSort,
  rowMenu,
}: FileTableProps) {
  const scroller = useRef<HTMLDivElement>(null);
  // The one row the Tab key reaches; the arrow keys move it.
  const [focusedRow, setFocusedRow] = useState(0);
  const wantsFocus = useRef(false);
  const [menu, setMenu] = useState<{ x: number; y: number; items: FileTableMenuItem[] } | null>(
    null,
  );
  const current = Math.min(focusedRow, Math.max(0, rowCount - 1));
  const virtualizer = useVirtualizer({
    count: rowCount,
    getScrollElement: () => scroller.current,
    estimateSize: (index) => rowHeight?.(index) ?? ROW_HEIGHT,
    overscan: 12,
  });
  // A row's height follows its verdict, which arrives after the row: measure again when rows change.
  // biome-ignore lint/correctness/useExhaustiveDependencies: the version says when the rows changed
  useEffect(() => {
    if (rowHeight) virtualizer.measure();
  }, [version, rowCount, rowHeight === undefined]);
  const template = columns.map((column) => column.width).join(' ');

  // The row that was moved to is drawn after the scroll; it takes the focus once it is.
  useEffect(() => {
    if (!wantsFocus.current) return;
    const row = scroller.current?.querySelector<HTMLElement>(`[data-row-index="${current}"]`);
    if (row) {
      wantsFocus.current = false;
      row.focus({ preventScroll: true });
    }
  });

  const rowOf = (target: EventTarget | null): number | null => {
    const row = target instanceof Element ? target.closest('[data-row-index]') : null;
    return row === null ? null : Number(row.getAttribute('data-row-index'));
  };

  const openMenu = (index: number, x: number, y: number) => {
    const items = rowMenu?.(index) ?? [];
    if (items.length === 0) return false;
    setFocusedRow(index);
    setMenu({ x, y, items });
    return true;
  };

  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    const index = rowOf(event.target);
    if (index === null) return;
    const move = NEXT_ROW[event.key];
    if (move !== undefined) {
      event.preventDefault();
      const page = Math.max(1, Math.floor((scroller.current?.clientHeight ?? 0) / ROW_HEIGHT) - 1);
      const next = move(index, rowCount, page);
      setFocusedRow(next);
      wantsFocus.current = true;
      virtualizer.scrollToIndex(next, { align: 'auto' });
      return;
    }
    if (event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey)) {
      const rect = (event.target as Element).getBoundingClientRect();
      if (openMenu(index, rect.left + 24, rect.top + rect.height / 2)) event.preventDefault();
    }
  };

  const onContextMenu = (event: MouseEvent<HTMLElement>) => {
    const index = rowOf(event.target);
    if (index === null) return;
    // The menu key also sends a contextmenu event at (0, 0); the key handler has answered it.
    if (event.clientX === 0 && event.clientY === 0 && menu !== null) {
      event.preventDefault();
      return;
    }
    if (openMenu(index, event.clientX, event.clientY)) event.preventDefault();
  };

  const closeMenu = () => {
    setMenu(null);
    wantsFocus.current = true;
  };

  return (
    <div
      ref={scroller}
      data-testid="file-table"
      style={{
        height,
        overflowY: 'auto',
        border: BORDER,
        borderRadius: 'var(--mantine-radius-default)',
      }}
    >
      <table
        aria-label={label}
        aria-rowcount={rowCount + 1}
        style={{ display: 'grid', borderCollapse: 'collapse', width: '100%' }}
      >
        <thead
          style={{
            display: 'grid',
            position: 'sticky',
            top: 0,
            zIndex: 1,
            background: 'var(--mantine-color-body)',
          }}
        >
          <tr
            style={{
              display: 'grid',
              gridTemplateColumns: template,
              gap: 12,
              padding: '8px 12px',
              borderBottom: BORDER,
              fontSize: 'var(--mantine-font-size-sm)',
            }}
          >
            {columns.map((column) => {
              const sorted = sort?.column === column.id ? sort : null;
              const ariaSort =
                sorted === null ? undefined : sorted.descending ? 'descending' : 'ascending';
              return (
                <th
                  key={column.id}
                  style={{ ...cellStyle(column), fontWeight: 600 }}
                  aria-sort={column.sortable ? (ariaSort ?? 'none') : undefined}
                >
                  {column.sortable && onSort ? (
                    <UnstyledButton
                      onClick={() => onSort(column.id)}
                      data-testid={`sort-${column.id}`}
                      style={{ font: 'inherit', fontWeight: 600, display: 'inline-flex', gap: 4 }}
                    >
                      {column.header}
                      {sorted === null ? null : sorted.descending ? (
                        <IconChevronDown size={14} aria-hidden />
                      ) : (
                        <IconChevronUp size={14} aria-hidden />
                      )}
                    </UnstyledButton>
                  ) : (
                    column.header
                  )}
                </th>
              );
            })}
          </tr>
        </thead>
        <tbody
          style={{ display: 'grid', height: virtualizer.getTotalSize(), position: 'relative' }}
          onKeyDown={onKeyDown}
          onContextMenu={onContextMenu}
          onFocus={(event) => {
            const index = rowOf(event.target);
            if (index !== null && index !== focusedRow) setFocusedRow(index);
          }}
        >
          {virtualizer.getVirtualItems().map((item) => (
            <Row
              key={item.key}
              index={item.index}
              top={item.start}
              height={item.size}
              focused={item.index === current}
              columns={columns}
              template={template}
              version={version}
              rowProps={rowProps}
            />
          ))}
        </tbody>
      </table>
      {menu !== null && (
        <Menu opened onChange={(opened) => !opened && closeMenu()} withinPortal>
          <Menu.Target>
            <div style={{ position: 'fixed', left: menu.x, top: menu.y, width: 1, height: 1 }} />
          </Menu.Target>
          <Menu.Dropdown data-testid="row-menu">
            {menu.items.map((item) => (
              <Menu.Item
                key={item.testId}
                leftSection={item.icon}
                onClick={() => {
                  item.onClick();
                  closeMenu();
                }}
                data-testid={item.testId}
              >
                {item.label}
              </Menu.Item>
            ))}
          </Menu.Dropdown>
        </Menu>
      )}
    </div>
  );
}
