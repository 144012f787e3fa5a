// The rows of a table that streams in, for every page that shows one (many files, verification).
// Kept outside rendered state and changed in place, because a table may hold 100,000 rows and one
// message may settle thousands of them: readers follow its version number through
// useSyncExternalStore (useTableView), and the store bumps it once per change it is told of.
// Main thread only; the rows belong to the store, and readers must not change them.

export abstract class TableStore<Row, View extends string, Message> {
  rows: Row[] = [];
  version = 0;

  private readonly listeners = new Set<() => void>();

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getVersion = (): number => this.version;

  /** Forgets every row: a new run begins, or the page was cleared. */
  abstract reset(): void;

  /** Takes one message the run streamed. */
  abstract apply(message: Message): void;

  /** The run ended early (cancelled or failed): the rows still waiting will not be settled. */
  abstract markUnfinished(): void;

  /** The indexes of the rows a view shows, in the order shown; null when it shows them all. */
  abstract indexesIn(view: View): number[] | null;

  /** Tells every reader that the rows changed; once per message, not once per row. */
  protected changed(): void {
    this.version += 1;
    for (const listener of this.listeners) listener();
  }
}
