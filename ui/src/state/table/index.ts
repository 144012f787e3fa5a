export { TableStore } from './TableStore';
export { type TableView, useTableView } from './useTableView';
