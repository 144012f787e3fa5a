// Owns the file and text calculations: starts and abandons them, decides which answer is still
// wanted, shapes answers for the pages and passes file progress on. It sits above the router, so
// a running calculation and its results survive a change of page. It also holds the algorithm
// selection, written through to storage on every change.

import { type ReactNode, useMemo, useRef, useState } from 'react';
import {
  calculateFileHash,
  calculateTextHash,
  cancelFileHash,
  cancelTextHash,
  errorText,
  type HashProgress,
} from '../../bridge/commands';
import { type AlgorithmSelection, DEFAULT_ALGORITHM_SELECTION } from '../../lib/algorithms';
import {
  loadAlgorithmSelection,
  type SettingsStorage,
  writeDefaultAlgorithmSelection,
  writeStoredValue,
} from '../settings/storage';
import { CalculationTracker } from './CalculationTracker';
import {
  type FileState,
  type HashActions,
  HashActionsContext,
  HashAlgorithmsContext,
  type HashAlgorithmsValue,
  HashFileContext,
  type HashFileValue,
  HashProgressContext,
  HashTextContext,
  type HashTextValue,
  INITIAL_FILE_STATE,
  INITIAL_TEXT_STATE,
  type TextState,
} from './contexts';
import { normalizeFileResult, normalizeTextResult } from './results';

export interface HashProviderProps {
  children: ReactNode;
  /** The store of the algorithm flags; the web view's local storage when not given. */
  storage?: SettingsStorage;
}

const STARTING_PROGRESS: HashProgress = { bytesProcessed: 0, totalBytes: 0, percentage: 0 };

function anyEnabled(algorithms: AlgorithmSelection): boolean {
  return Object.values(algorithms).some((enabled) => enabled === true);
}

/** Cancels are fire-and-forget: a failed one leaves the calculation to answer on its own. */
function sendCancel(cancel: (id: number) => Promise<unknown>, id: number): void {
  try {
    cancel(id).catch(() => {});
  } catch {
    // Nothing to do: the calculation's own answer still ends it.
  }
}

export function HashProvider({ children, storage }: HashProviderProps) {
  const [algorithms, setAlgorithms] = useState<AlgorithmSelection>(() =>
    loadAlgorithmSelection(storage),
  );
  const [file, setFile] = useState<FileState>(INITIAL_FILE_STATE);
  const [text, setText] = useState<TextState>(INITIAL_TEXT_STATE);
  const [progress, setProgress] = useState<HashProgress | null>(null);

  // The operations read these mirrors instead of rendered state, so a run called in the same
  // handler as a selection (a drop that calculates at once) sees the new path, and every
  // operation can stay stable.
  const live = useRef({
    storage,
    algorithms,
    path: INITIAL_FILE_STATE.path,
    input: INITIAL_TEXT_STATE.input,
  });
  const [fileTracker] = useState(() => new CalculationTracker());
  const [textTracker] = useState(() => new CalculationTracker());

  const operations = useMemo(() => {
    const abandonFile = () => {
      const running = fileTracker.abandonCalculation();
      if (running !== null) {
        sendCancel(cancelFileHash, running);
      }
    };
    const abandonText = () => {
      const running = textTracker.abandonCalculation();
      if (running !== null) {
        sendCancel(cancelTextHash, running);
      }
    };
    const replaceAlgorithms = (next: AlgorithmSelection) => {
      live.current.algorithms = next;
      setAlgorithms(next);
    };

    const actions: HashActions = {
      setAlgorithmEnabled: (key, enabled) => {
        writeStoredValue(key, enabled, live.current.storage);
        replaceAlgorithms({ ...live.current.algorithms, [key]: enabled });
      },
      resetAlgorithms: () => {
        writeDefaultAlgorithmSelection(live.current.storage);
        replaceAlgorithms({ ...DEFAULT_ALGORITHM_SELECTION });
      },
      setFilePath: (path) => {
        abandonFile();
        live.current.path = path;
        setProgress(null);
        setFile((current) => ({
          ...current,
          path,
          hashes: null,
          stats: null,
          loading: false,
          cancelling: false,
          cancelled: false,
          error: null,
        }));
      },
      setFileComparing: (comparing) => setFile((current) => ({ ...current, comparing })),
      setFileCompareHash: (compareHash) => setFile((current) => ({ ...current, compareHash })),
      setFileError: (error) => setFile((current) => ({ ...current, error })),
      clearFile: () => {
        abandonFile();
        live.current.path = null;
        setProgress(null);
        setFile(INITIAL_FILE_STATE);
      },
      cancelFileCalculation: () => {
        const running = fileTracker.activeId;
        if (!fileTracker.loading || running === null) {
          return;
        }
        // The tracker stays as it is: the calculation is still the wanted one, and its answer
        // (cancelled, or complete if the core finished first) ends it.
        setFile((current) => (current.loading ? { ...current, cancelling: true } : current));
        sendCancel(cancelFileHash, running);
      },
      setTextInput: (input) => {
        abandonText();
        live.current.input = input;
        setText((current) => ({ ...current, input, hashes: null, error: null, loading: false }));
      },
      setTextComparing: (comparing) => setText((current) => ({ ...current, comparing })),
      setTextCompareHash: (compareHash) => setText((current) => ({ ...current, compareHash })),
      setTextError: (error) => setText((current) => ({ ...current, error })),
      clearText: () => {
        abandonText();
        live.current.input = INITIAL_TEXT_STATE.input;
        setText(INITIAL_TEXT_STATE);
      },
    };

    const runFileCalculation = async (): Promise<void> => {
      const { path, algorithms: options } = live.current;
      if (path === null || !anyEnabled(options)) {
        return;
      }
      const id = fileTracker.beginCalculation();
      if (id === null) {
        return;
      }
      setProgress(STARTING_PROGRESS);
      setFile((current) => ({
        ...current,
        hashes: null,
        stats: null,
        error: null,
        loading: true,
        cancelling: false,
        cancelled: false,
      }));
      // Progress counts only while this calculation is in flight: a message of an abandoned one,
      // or one that trails its own answer, must not bring a finished bar back.
      const onProgress = (message: HashProgress) => {
        if (fileTracker.isRunning(id)) {
          setProgress(message);
        }
      };
      let answer: unknown;
      try {
        answer = await calculateFileHash(path, options, onProgress, id);
      } catch (reason) {
        if (!fileTracker.finishCalculation(id)) {
          return;
        }
        setProgress(null);
        setFile((current) => ({
          ...current,
          stats: null,
          error: errorText(reason),
          loading: false,
          cancelling: false,
        }));
        return;
      }
      if (!fileTracker.finishCalculation(id)) {
        return;
      }
      setProgress(null);
      const result = normalizeFileResult(answer);
      setFile((current) =>
        result.cancelled
          ? { ...current, stats: null, loading: false, cancelling: false, cancelled: true }
          : {
              ...current,
              hashes: result.hashes,
              stats: result.stats,
              loading: false,
              cancelling: false,
            },
      );
    };

    const runTextCalculation = async (): Promise<void> => {
      const { input, algorithms: options } = live.current;
      if (!anyEnabled(options)) {
        return;
      }
      const id = textTracker.beginCalculation();
      if (id === null) {
        return;
      }
      setText((current) => ({ ...current, hashes: null, error: null, loading: true }));
      let answer: unknown;
      try {
        answer = await calculateTextHash(input, options, id);
      } catch (reason) {
        if (textTracker.finishCalculation(id)) {
          setText((current) => ({ ...current, error: errorText(reason), loading: false }));
        }
        return;
      }
      if (!textTracker.finishCalculation(id)) {
        return;
      }
      const result = normalizeTextResult(answer);
      setText((current) =>
        result.cancelled
          ? { ...current, loading: false }
          : { ...current, hashes: result.hashes, loading: false },
      );
    };

    return { actions, runFileCalculation, runTextCalculation };
  }, [fileTracker, textTracker]);

  const { actions, runFileCalculation, runTextCalculation } = operations;
  const algorithmsValue = useMemo<HashAlgorithmsValue>(
    () => ({ algorithms, hasEnabledAlgorithms: anyEnabled(algorithms) }),
    [algorithms],
  );
  const fileValue = useMemo<HashFileValue>(
    () => ({ file, runFileCalculation }),
    [file, runFileCalculation],
  );
  const textValue = useMemo<HashTextValue>(
    () => ({ text, runTextCalculation }),
    [text, runTextCalculation],
  );

  return (
    <HashActionsContext.Provider value={actions}>
      <HashAlgorithmsContext.Provider value={algorithmsValue}>
        <HashFileContext.Provider value={fileValue}>
          <HashProgressContext.Provider value={progress}>
            <HashTextContext.Provider value={textValue}>{children}</HashTextContext.Provider>
          </HashProgressContext.Provider>
        </HashFileContext.Provider>
      </HashAlgorithmsContext.Provider>
    </HashActionsContext.Provider>
  );
}
