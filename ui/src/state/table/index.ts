export { TableStore } from './TableStore';
export {
  type RunSummary,
  summaryOf,
  type TableRunAnswer,
  type TableRunRequest,
  tableRun,
} from './tableRun';
export { type Arrangement, pathFilter, useArrangedView } from './useArrangedView';
export { type TableView, useTableView } from './useTableView';
