// Decides synchronously, inside an event handler and before any redraw, whether a calculation may
// start and whether an answer is still wanted. One tracker per kind of run (useStreamedRun makes
// it); ids of different kinds are unrelated. Plain mutable record on purpose: rendered state would
// lag one redraw behind.
//
// Ids start above the current time, not at 0. The core's cancellation registries live as long as
// the process and answer every id not greater than the highest one they accepted as cancelled, so
// a reloaded document counting from 1 again would see every calculation cancelled until it caught
// up. Starting at Date.now() * 1000 (a microsecond-scale number, about 1.8e15 today, well inside
// both 2^53 and the core's unsigned 64-bit range) puts every id of a new document above every id
// of an earlier one, as long as a document takes fewer than 1000 ids per millisecond it lived.
// Within one document a new tracker also starts above every id issued so far, so two trackers
// created in the same millisecond cannot overlap either.

let highestIssuedId = 0;

function initialLatestId(now: () => number): number {
  return Math.max(Math.floor(now()) * 1000, highestIssuedId);
}

function issue(id: number): number {
  highestIssuedId = Math.max(highestIssuedId, id);
  return id;
}

export class CalculationTracker {
  /** The id of the newest calculation begun or abandoned; it only grows. */
  latestId: number;
  /** The id of the calculation in flight, or null. */
  activeId: number | null = null;
  loading = false;

  constructor(now: () => number = Date.now) {
    this.latestId = initialLatestId(now);
  }

  /** The new calculation's id, or null while another one is in flight (a double start). */
  beginCalculation(): number | null {
    if (this.loading) {
      return null;
    }
    this.latestId = issue(this.latestId + 1);
    this.activeId = this.latestId;
    this.loading = true;
    return this.latestId;
  }

  /**
   * Makes every answer still to come stale. Consumes an id even with nothing in flight; answers
   * the id of the calculation that was running, so the caller can ask the core to stop it.
   */
  abandonCalculation(): number | null {
    const running = this.activeId;
    this.latestId = issue(this.latestId + 1);
    this.activeId = null;
    if (!this.loading) {
      return null;
    }
    this.loading = false;
    return running;
  }

  /** True when the answer with this id is still wanted; false means drop it. */
  finishCalculation(id: number): boolean {
    if (this.latestId !== id) {
      return false;
    }
    this.loading = false;
    this.activeId = null;
    return true;
  }

  /** True while the calculation with this id is in flight and still the wanted one. */
  isRunning(id: number): boolean {
    return this.loading && this.activeId === id;
  }
}
