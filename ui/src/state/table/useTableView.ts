import { useMemo, useSyncExternalStore } from 'react';
import type { TableStore } from './TableStore';

export interface TableView<Row> {
  /** Changes whenever any row did; what draws rows depends on it. */
  version: number;
  /** How many rows the view shows. */
  rowCount: number;
  /** The table index of the row shown at `position`. */
  indexAt: (position: number) => number;
  rowAt: (position: number) => Row | undefined;
}

/** The rows of `table` that `view` shows, followed as they change. */
export function useTableView<Row, View extends string>(
  table: TableStore<Row, View, never>,
  view: View,
): TableView<Row> {
  const version = useSyncExternalStore(table.subscribe, table.getVersion);
  return useMemo(() => {
    const shown = table.indexesIn(view);
    const indexAt = (position: number): number =>
      shown === null ? position : (shown[position] ?? -1);
    return {
      version,
      rowCount: shown === null ? table.rows.length : shown.length,
      indexAt,
      rowAt: (position: number) => table.rows[indexAt(position)],
    };
  }, [table, view, version]);
}
