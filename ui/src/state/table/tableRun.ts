// A run of the many-files task whose results stream into a table (the many-files calculation, the
// verification of a checksum list): the same walk, the same progress record and the same answer,
// so the same request. The table is emptied as the run begins, takes the results until another run
// begins, and has what the run left waiting marked when it ends early or fails.

import type { FilesProgress } from '../../bridge/filesCommands';
import type { RunRequest } from '../run';
import type { TableStore } from './TableStore';

/** What the core's answer says about how a run ended. */
export interface RunSummary {
  /** Cancelled: the rows that finished are all there is. */
  partial: boolean;
  totalBytes: number;
  elapsedMs: number;
}

/** The part of the answer every run of the many-files task gives. */
export interface TableRunAnswer {
  status?: 'completed' | 'cancelled';
  totalBytes?: number;
  elapsedMs?: number;
}

export function summaryOf(answer: TableRunAnswer | null | undefined): RunSummary {
  const number = (value: unknown) =>
    typeof value === 'number' && Number.isFinite(value) ? value : 0;
  return {
    partial: answer?.status !== 'completed',
    totalBytes: number(answer?.totalBytes),
    elapsedMs: number(answer?.elapsedMs),
  };
}

export interface TableRunRequest<Message, Answer> {
  /** The run knows its totals before the first file (a list names them all); a walk does not. */
  totalsKnown: boolean;
  onStart?: () => void;
  /** Sends the command with the run's id and the handlers of its two channels. */
  call: (
    id: number,
    onProgress: (progress: FilesProgress) => void,
    onResult: (message: Message) => void,
  ) => Promise<Answer>;
  /** The answer, when it is still wanted, and what it says about how the run ended. */
  onAnswer: (answer: Answer, summary: RunSummary) => void;
}

export function tableRun<Message, Answer extends TableRunAnswer>(
  table: TableStore<unknown, string, Message>,
  request: TableRunRequest<Message, Answer>,
): RunRequest<FilesProgress, Answer> {
  return {
    starting: {
      filesDone: 0,
      filesTotal: 0,
      bytesDone: 0,
      bytesTotal: 0,
      listingDone: request.totalsKnown,
      elapsedMs: 0,
      percentage: 0,
      bytesPerSecond: 0,
      remainingMs: null,
    },
    onStart: () => {
      table.reset();
      request.onStart?.();
    },
    call: (id, { onProgress, streamed }) =>
      request.call(
        id,
        onProgress,
        streamed((message: Message) => table.apply(message)),
      ),
    onAnswer: (answer) => {
      const summary = summaryOf(answer);
      if (summary.partial) table.markUnfinished();
      request.onAnswer(answer, summary);
    },
    onFailure: () => table.markUnfinished(),
  };
}
