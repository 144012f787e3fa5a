// A table of files that stays smooth at 100,000 rows: only the rows in view (and a few around
// them) are in the document. Generic over what a row holds: the caller gives the row count, the
// columns and a version that changes whenever any row did; each column renders a row by index.
// A real table laid out as a grid, so screen readers still read rows and cells.

import { useVirtualizer } from '@tanstack/react-virtual';
import { type CSSProperties, memo, type ReactNode, useEffect, useRef } from 'react';

export interface FileTableColumn {
  id: string;
  header: ReactNode;
  /** A CSS grid track: a fixed width such as "90px" or a share such as "minmax(0, 2fr)". */
  width: string;
  align?: 'left' | 'right' | 'center';
  render: (index: number) => ReactNode;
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
  columns: readonly FileTableColumn[];
  template: string;
  version: number;
  rowProps?: FileTableProps['rowProps'];
}

const Row = memo(function Row({ index, top, height, columns, template, rowProps }: RowProps) {
  return (
    <tr
      data-testid="file-row"
      data-row-index={index}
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

export function FileTable({
  rowCount,
  columns,
  version,
  rowProps,
  height,
  label,
  rowHeight,
}: FileTableProps) {
  const scroller = useRef<HTMLDivElement>(null);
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
            {columns.map((column) => (
              <th key={column.id} style={{ ...cellStyle(column), fontWeight: 600 }}>
                {column.header}
              </th>
            ))}
          </tr>
        </thead>
        <tbody
          style={{ display: 'grid', height: virtualizer.getTotalSize(), position: 'relative' }}
        >
          {virtualizer.getVirtualItems().map((item) => (
            <Row
              key={item.key}
              index={item.index}
              top={item.start}
              height={item.size}
              columns={columns}
              template={template}
              version={version}
              rowProps={rowProps}
            />
          ))}
        </tbody>
      </table>
    </div>
  );
}
