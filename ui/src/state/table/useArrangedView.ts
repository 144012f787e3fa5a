// A view's rows narrowed by a filter and put in another order, for the tables' name filter and
// their sortable columns. The positions are worked out once per change of the rows or of the
// arrangement, not per drawn row; a view neither filtered nor sorted is passed through as it is.

import { useMemo } from 'react';
import type { TableView } from './useTableView';

export interface Arrangement<Row> {
  /** Rows that fail it are left out; all rows when absent. */
  matches?: ((row: Row) => boolean) | null;
  /** The order; the view's own when absent. Ties keep the view's order. */
  compare?: ((a: Row, b: Row) => number) | null;
}

export function useArrangedView<Row>(
  view: TableView<Row>,
  { matches, compare }: Arrangement<Row>,
): TableView<Row> {
  return useMemo(() => {
    if (!matches && !compare) return view;
    const positions: number[] = [];
    for (let position = 0; position < view.rowCount; position += 1) {
      const row = view.rowAt(position);
      if (row !== undefined && (!matches || matches(row))) positions.push(position);
    }
    if (compare) {
      // Array.prototype.sort is stable, so equal rows keep the view's order.
      positions.sort((a, b) => compare(view.rowAt(a) as Row, view.rowAt(b) as Row));
    }
    const indexAt = (position: number) => {
      const at = positions[position];
      return at === undefined ? -1 : view.indexAt(at);
    };
    return {
      version: view.version,
      rowCount: positions.length,
      indexAt,
      rowAt: (position: number) => {
        const at = positions[position];
        return at === undefined ? undefined : view.rowAt(at);
      },
    };
  }, [view, matches, compare]);
}

/** Whether a row's path holds the filter's text, letter case aside. */
export function pathFilter<Row extends { path: string }>(
  text: string,
  shown: (path: string) => string,
): ((row: Row) => boolean) | null {
  const needle = text.trim().toLocaleLowerCase();
  if (needle === '') return null;
  return (row) => shown(row.path).toLocaleLowerCase().includes(needle);
}
