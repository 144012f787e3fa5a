// Owns the file and text calculations: what to send, and how an answer shapes what the pages show
// (useStreamedRun decides which answer is still wanted and passes file progress on). It sits above
// the router, so a running calculation and its results survive a change of page. It also holds the
// algorithm selection, written through to storage on every change.

import { type ReactNode, useMemo, useRef, useState } from 'react';
import {
  calculateFileHash,
  calculateTextHash,
  cancelFileHash,
  cancelTextHash,
  type HashProgress,
} from '../../bridge/commands';
import {
  type AlgorithmSelection,
  DEFAULT_ALGORITHM_SELECTION,
  pageOptions,
} from '../../lib/algorithms';
import { useStreamedRun } from '../run';
import {
  loadAlgorithmSelection,
  type SettingsStorage,
  writeDefaultAlgorithmSelection,
  writeStoredValue,
} from '../settings/storage';
import {
  type FileDetails,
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
  INITIAL_FILE_DETAILS,
  INITIAL_TEXT_DETAILS,
  type TextDetails,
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

export function HashProvider({ children, storage }: HashProviderProps) {
  const [algorithms, setAlgorithms] = useState<AlgorithmSelection>(() =>
    loadAlgorithmSelection(storage),
  );
  const [fileDetails, setFileDetails] = useState<FileDetails>(INITIAL_FILE_DETAILS);
  const [textDetails, setTextDetails] = useState<TextDetails>(INITIAL_TEXT_DETAILS);
  const fileRun = useStreamedRun<HashProgress>(cancelFileHash);
  const textRun = useStreamedRun<never>(cancelTextHash);

  // The operations read these mirrors instead of rendered state, so a run called in the same
  // handler as a selection (a drop that calculates at once) sees the new path, and every
  // operation can stay stable.
  const live = useRef({
    storage,
    algorithms,
    path: INITIAL_FILE_DETAILS.path,
    input: INITIAL_TEXT_DETAILS.input,
  });

  const files = fileRun.run;
  const texts = textRun.run;
  const operations = useMemo(() => {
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
        files.abandon();
        live.current.path = path;
        setFileDetails((current) => ({
          ...current,
          path,
          hashes: null,
          stats: null,
          cancelled: false,
        }));
      },
      setFileComparing: (comparing) => setFileDetails((current) => ({ ...current, comparing })),
      setFileCompareHash: (compareHash) =>
        setFileDetails((current) => ({ ...current, compareHash })),
      setFileError: files.setError,
      clearFile: () => {
        files.abandon();
        live.current.path = null;
        setFileDetails(INITIAL_FILE_DETAILS);
      },
      cancelFileCalculation: files.cancel,
      setTextInput: (input) => {
        texts.abandon();
        live.current.input = input;
        setTextDetails((current) => ({ ...current, input, hashes: null }));
      },
      setTextComparing: (comparing) => setTextDetails((current) => ({ ...current, comparing })),
      setTextCompareHash: (compareHash) =>
        setTextDetails((current) => ({ ...current, compareHash })),
      setTextError: texts.setError,
      clearText: () => {
        texts.abandon();
        live.current.input = INITIAL_TEXT_DETAILS.input;
        setTextDetails(INITIAL_TEXT_DETAILS);
      },
    };

    const runFileCalculation = async (): Promise<void> => {
      const { path, algorithms: options } = live.current;
      if (path === null || !anyEnabled(options)) return;
      await files.start({
        starting: STARTING_PROGRESS,
        onStart: () =>
          setFileDetails((current) => ({
            ...current,
            hashes: null,
            stats: null,
            cancelled: false,
          })),
        call: (id, { onProgress }) => calculateFileHash(path, pageOptions(options), onProgress, id),
        onAnswer: (answer) => {
          const result = normalizeFileResult(answer);
          setFileDetails((current) =>
            result.cancelled
              ? { ...current, stats: null, cancelled: true }
              : { ...current, hashes: result.hashes, stats: result.stats },
          );
        },
        onFailure: () => setFileDetails((current) => ({ ...current, stats: null })),
      });
    };

    const runTextCalculation = async (): Promise<void> => {
      const { input, algorithms: options } = live.current;
      if (!anyEnabled(options)) return;
      await texts.start({
        onStart: () => setTextDetails((current) => ({ ...current, hashes: null })),
        call: (id) => calculateTextHash(input, pageOptions(options), id),
        onAnswer: (answer) => {
          const result = normalizeTextResult(answer);
          if (!result.cancelled)
            setTextDetails((current) => ({ ...current, hashes: result.hashes }));
        },
      });
    };

    return { actions, runFileCalculation, runTextCalculation };
  }, [files, texts]);

  const { actions, runFileCalculation, runTextCalculation } = operations;
  const { status: fileStatus, progress } = fileRun;
  const { loading: textLoading, error: textError } = textRun.status;
  const algorithmsValue = useMemo<HashAlgorithmsValue>(
    () => ({ algorithms, hasEnabledAlgorithms: anyEnabled(algorithms) }),
    [algorithms],
  );
  const fileValue = useMemo<HashFileValue>(
    () => ({ file: { ...fileDetails, ...fileStatus } satisfies FileState, runFileCalculation }),
    [fileDetails, fileStatus, runFileCalculation],
  );
  const textValue = useMemo<HashTextValue>(
    () => ({
      text: { ...textDetails, loading: textLoading, error: textError } satisfies TextState,
      runTextCalculation,
    }),
    [textDetails, textLoading, textError, runTextCalculation],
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
