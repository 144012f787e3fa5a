import { act, render, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { nativeBridge } from '../../../test-utils/nativeBridge';
import { FakeStorage } from '../../../test-utils/storage';
import type { HashProgress } from '../../bridge/commands';
import { ALL_ALGORITHMS, DEFAULT_ALGORITHM_SELECTION, pageOptions } from '../../lib/algorithms';
import {
  INITIAL_FILE_STATE,
  INITIAL_TEXT_STATE,
  useHashActions,
  useHashAlgorithms,
  useHashFile,
  useHashProgress,
  useHashText,
} from './contexts';
import { HashProvider } from './HashProvider';

interface PendingCall {
  cmd: string;
  args: Record<string, unknown>;
  resolve: (answer: unknown) => void;
  reject: (reason: unknown) => void;
}

/** A stand-in core: calculations wait until the test answers them; cancels answer at once. */
const core = {
  calls: [] as PendingCall[],
  cancels: [] as [string, unknown][],
  cancelFails: false,
  calculations(cmd: string) {
    return this.calls.filter((call) => call.cmd === cmd);
  },
  last(cmd: string): PendingCall {
    const call = this.calculations(cmd).at(-1);
    if (!call) {
      throw new Error(`${cmd} was not called`);
    }
    return call;
  },
  progress(call: PendingCall, message: HashProgress) {
    nativeBridge().deliver(call.args.onProgress, message);
  },
};

const hashes = [
  { type: 'MD5', hash: '900150983cd24fb0d6963f7d28e17f72' },
  { type: 'CRC32', hash: '352441c2' },
];

// Fixed clock so the ids of a test are predictable; each test starts well above the last one.
let clock = 1_800_000_000_000;
let start = 0;

beforeEach(() => {
  clock += 60_000;
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(clock);
  start = clock * 1000;
  core.calls = [];
  core.cancels = [];
  core.cancelFails = false;
  nativeBridge().invoke.mockImplementation((cmd, args = {}) => {
    if (cmd.startsWith('cancel_')) {
      core.cancels.push([cmd, args.calcId]);
      return core.cancelFails
        ? Promise.reject(new Error('Failed to acquire cancellation lock'))
        : Promise.resolve(null);
    }
    return new Promise((resolve, reject) => {
      core.calls.push({ cmd, args, resolve, reject });
    });
  });
});

afterEach(() => {
  vi.useRealTimers();
});

// Readers that count their own renders, to show which contexts a progress message reaches.
const probe = {
  renders: { file: 0, progress: 0 },
  run: undefined as (() => Promise<void>) | undefined,
  choose: undefined as ((path: string) => void) | undefined,
};

function FileReader() {
  probe.renders.file += 1;
  probe.run = useHashFile().runFileCalculation;
  probe.choose = useHashActions().setFilePath;
  return null;
}

function ProgressReader() {
  probe.renders.progress += 1;
  useHashProgress();
  return null;
}

function renderHash(storage = new FakeStorage()) {
  const wrapper = ({ children }: { children: ReactNode }) => (
    <HashProvider storage={storage}>{children}</HashProvider>
  );
  const view = renderHook(
    () => ({
      actions: useHashActions(),
      algorithms: useHashAlgorithms(),
      fileValue: useHashFile(),
      progress: useHashProgress(),
      textValue: useHashText(),
    }),
    { wrapper },
  );
  const current = () => view.result.current;
  return {
    ...view,
    current,
    file: () => current().fileValue.file,
    text: () => current().textValue.text,
    /** Starts a file calculation and hands back its settling promise. */
    runFile: () => {
      let settled: Promise<void> = Promise.resolve();
      act(() => {
        settled = current().fileValue.runFileCalculation();
      });
      return settled;
    },
    runText: () => {
      let settled: Promise<void> = Promise.resolve();
      act(() => {
        settled = current().textValue.runTextCalculation();
      });
      return settled;
    },
  };
}

async function answer(call: PendingCall, value: unknown, settled: Promise<void>) {
  await act(async () => {
    call.resolve(value);
    await settled;
  });
}

async function fail(call: PendingCall, reason: unknown, settled: Promise<void>) {
  await act(async () => {
    call.reject(reason);
    await settled;
  });
}

describe('hash hooks outside the provider', () => {
  it.each([
    ['useHashActions', useHashActions],
    ['useHashAlgorithms', useHashAlgorithms],
    ['useHashFile', useHashFile],
    ['useHashText', useHashText],
  ])('%s throws its own text', (name, hook) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => renderHook(() => hook())).toThrow(`${name} must be used within HashProvider`);
    vi.mocked(console.error).mockRestore();
  });

  it('useHashProgress answers null', () => {
    expect(renderHook(() => useHashProgress()).result.current).toBeNull();
  });
});

describe('file calculation', () => {
  it('runs with the nineteen keys it always sent, shows progress, then results and statistics', async () => {
    const view = renderHash();
    act(() => view.current().actions.setFilePath('/data/a.iso'));
    const settled = view.runFile();
    const call = core.last('calculate_file_hash');
    expect(call.args).toMatchObject({
      filePath: '/data/a.iso',
      options: pageOptions(DEFAULT_ALGORITHM_SELECTION),
      calcId: start + 2,
    });
    expect(call.args.options).toEqual(
      Object.fromEntries(
        ALL_ALGORITHMS.filter((entry) => entry.group !== 'other').map((entry) => [
          entry.key,
          entry.defaultEnabled,
        ]),
      ),
    );
    expect(Object.keys(call.args.options as object)).toHaveLength(19);
    expect(view.file()).toMatchObject({ loading: true, cancelling: false, hashes: null });
    expect(view.current().progress).toEqual({ bytesProcessed: 0, totalBytes: 0, percentage: 0 });
    core.progress(call, { bytesProcessed: 5, totalBytes: 10, percentage: 50 });
    expect(view.current().progress).toEqual({ bytesProcessed: 5, totalBytes: 10, percentage: 50 });
    await answer(call, { status: 'completed', hashes, totalBytes: 10, elapsedMs: 4 }, settled);
    expect(view.file()).toMatchObject({
      path: '/data/a.iso',
      hashes,
      stats: { totalBytes: 10, elapsedMs: 4 },
      loading: false,
      error: null,
    });
    expect(view.current().progress).toBeNull();
    // A message trailing the answer must not bring the bar back.
    core.progress(call, { bytesProcessed: 10, totalBytes: 10, percentage: 100 });
    expect(view.current().progress).toBeNull();
  });

  it('starts one calculation for two clicks before a redraw', () => {
    const view = renderHash();
    act(() => view.current().actions.setFilePath('/a'));
    act(() => {
      void view.current().fileValue.runFileCalculation();
      void view.current().fileValue.runFileCalculation();
    });
    expect(core.calculations('calculate_file_hash')).toHaveLength(1);
  });

  it('sees a path chosen in the same handler', () => {
    const view = renderHash();
    act(() => {
      view.current().actions.setFilePath('/dropped');
      void view.current().fileValue.runFileCalculation();
    });
    expect(core.last('calculate_file_hash').args.filePath).toBe('/dropped');
  });

  it.each([
    ['choosing another file', (a: ReturnType<typeof useHashActions>) => a.setFilePath('/b')],
    ['clearing', (a: ReturnType<typeof useHashActions>) => a.clearFile()],
  ])('abandons the running calculation when %s', async (_name, change) => {
    const view = renderHash();
    act(() => view.current().actions.setFilePath('/a'));
    const settled = view.runFile();
    const call = core.last('calculate_file_hash');
    act(() => change(view.current().actions));
    expect(core.cancels).toEqual([['cancel_file_hash', start + 2]]);
    expect(view.file()).toMatchObject({ loading: false, cancelling: false, hashes: null });
    core.progress(call, { bytesProcessed: 1, totalBytes: 2, percentage: 50 });
    expect(view.current().progress).toBeNull();
    const before = view.file();
    await answer(call, { status: 'completed', hashes, totalBytes: 2, elapsedMs: 1 }, settled);
    expect(view.file()).toBe(before);
  });

  it('drops the rejection of an abandoned calculation', async () => {
    const view = renderHash();
    act(() => view.current().actions.setFilePath('/a'));
    const settled = view.runFile();
    act(() => view.current().actions.setFilePath('/b'));
    await fail(core.last('calculate_file_hash'), new Error('Failed to open file'), settled);
    expect(view.file().error).toBeNull();
  });

  it('keeps the compare fields when another file is chosen', () => {
    const view = renderHash();
    act(() => {
      view.current().actions.setFileComparing(true);
      view.current().actions.setFileCompareHash('abc');
      view.current().actions.setFilePath('/a');
    });
    expect(view.file()).toEqual({
      ...INITIAL_FILE_STATE,
      path: '/a',
      comparing: true,
      compareHash: 'abc',
    });
    act(() => view.current().actions.clearFile());
    expect(view.file()).toEqual(INITIAL_FILE_STATE);
  });

  it('ends a cancelled calculation with no results, statistics or error', async () => {
    const view = renderHash();
    act(() => view.current().actions.setFilePath('/a'));
    const settled = view.runFile();
    act(() => view.current().actions.cancelFileCalculation());
    expect(core.cancels).toEqual([['cancel_file_hash', start + 2]]);
    expect(view.file()).toMatchObject({ loading: true, cancelling: true });
    await answer(core.last('calculate_file_hash'), { status: 'cancelled' }, settled);
    expect(view.file()).toMatchObject({
      hashes: null,
      stats: null,
      error: null,
      loading: false,
      cancelling: false,
      cancelled: true,
    });
    expect(view.current().progress).toBeNull();

    // The mark lasts until the next calculation, file or clearing.
    const again = view.runFile();
    expect(view.file().cancelled).toBe(false);
    await answer(core.last('calculate_file_hash'), { status: 'cancelled' }, again);
    expect(view.file().cancelled).toBe(true);
    act(() => view.current().actions.setFilePath('/b'));
    expect(view.file().cancelled).toBe(false);
  });

  it('takes the full answer when the core finished before the cancel', async () => {
    const view = renderHash();
    act(() => view.current().actions.setFilePath('/a'));
    const settled = view.runFile();
    core.cancelFails = true;
    act(() => view.current().actions.cancelFileCalculation());
    await answer(
      core.last('calculate_file_hash'),
      { status: 'completed', hashes, totalBytes: 1, elapsedMs: 1 },
      settled,
    );
    expect(view.file()).toMatchObject({ hashes, loading: false, cancelling: false });
  });

  it('does nothing on cancel when nothing runs', () => {
    const view = renderHash();
    act(() => view.current().actions.cancelFileCalculation());
    expect(core.cancels).toEqual([]);
    expect(view.file().cancelling).toBe(false);
  });

  it('shows the core error text of a rejection, keeping path and compare fields', async () => {
    const view = renderHash();
    act(() => {
      view.current().actions.setFilePath('/dir');
      view.current().actions.setFileCompareHash('ab');
    });
    const settled = view.runFile();
    await fail(
      core.last('calculate_file_hash'),
      new Error('Selected path is a directory, not a file'),
      settled,
    );
    expect(view.file()).toMatchObject({
      path: '/dir',
      compareHash: 'ab',
      error: 'Selected path is a directory, not a file',
      stats: null,
      loading: false,
    });
    act(() => view.current().actions.setFileError(null));
    expect(view.file().error).toBeNull();
  });

  it.each([
    ['an empty list', { status: 'completed', hashes: [], totalBytes: 3, elapsedMs: 1 }, null, null],
    ['no elapsed time', { status: 'completed', hashes, totalBytes: 3 }, hashes, null],
  ])('shows %s', async (_name, reply, expectedHashes, expectedStats) => {
    const view = renderHash();
    act(() => view.current().actions.setFilePath('/a'));
    const settled = view.runFile();
    await answer(core.last('calculate_file_hash'), reply, settled);
    expect(view.file()).toMatchObject({ hashes: expectedHashes, stats: expectedStats });
  });

  it('sends nothing without a path', () => {
    const view = renderHash();
    view.runFile();
    expect(core.calls).toEqual([]);
  });

  it('re-renders only progress readers on a progress message', () => {
    probe.renders = { file: 0, progress: 0 };
    const { renders } = probe;
    render(
      <HashProvider storage={new FakeStorage()}>
        <FileReader />
        <ProgressReader />
      </HashProvider>,
    );
    act(() => probe.choose?.('/a'));
    act(() => {
      void probe.run?.();
    });
    const before = { ...renders };
    core.progress(core.last('calculate_file_hash'), {
      bytesProcessed: 1,
      totalBytes: 4,
      percentage: 25,
    });
    expect(renders).toEqual({ file: before.file, progress: before.progress + 1 });
  });
});

describe('text calculation', () => {
  it('consumes an id for every change of the text', async () => {
    const view = renderHash();
    act(() => view.current().actions.setTextInput('a'));
    act(() => view.current().actions.setTextInput('ab'));
    act(() => view.current().actions.setTextInput('abc'));
    const settled = view.runText();
    const call = core.last('calculate_text_hash');
    expect(call.args).toEqual({
      text: 'abc',
      options: pageOptions(DEFAULT_ALGORITHM_SELECTION),
      calcId: start + 4,
    });
    expect(core.cancels).toEqual([]);
    await answer(call, { status: 'completed', hashes }, settled);
    expect(view.text()).toMatchObject({ input: 'abc', hashes, loading: false });
  });

  it('counts file and text ids apart', () => {
    const view = renderHash();
    act(() => view.current().actions.setFilePath('/a'));
    view.runFile();
    view.runText();
    expect(core.last('calculate_file_hash').args.calcId).toBe(start + 2);
    expect(core.last('calculate_text_hash').args.calcId).toBe(start + 1);
  });

  it('hashes an empty text and takes a bare list answer', async () => {
    const view = renderHash();
    const settled = view.runText();
    const call = core.last('calculate_text_hash');
    expect(call.args.text).toBe('');
    await answer(call, hashes, settled);
    expect(view.text().hashes).toEqual(hashes);
  });

  it('abandons a running calculation when the text changes and drops its answer', async () => {
    const view = renderHash();
    act(() => view.current().actions.setTextInput('a'));
    const settled = view.runText();
    act(() => view.current().actions.setTextInput('ab'));
    expect(core.cancels).toEqual([['cancel_text_hash', start + 2]]);
    await answer(core.last('calculate_text_hash'), { status: 'completed', hashes }, settled);
    expect(view.text()).toMatchObject({ input: 'ab', hashes: null, loading: false });
  });

  it('ends a cancelled answer with no results and a rejection with its text', async () => {
    const view = renderHash();
    let settled = view.runText();
    await answer(core.last('calculate_text_hash'), { status: 'cancelled' }, settled);
    expect(view.text()).toMatchObject({ hashes: null, loading: false, error: null });
    settled = view.runText();
    await fail(core.last('calculate_text_hash'), 'Hash task failed: worker panicked', settled);
    expect(view.text()).toMatchObject({
      error: 'Hash task failed: worker panicked',
      loading: false,
    });
  });

  it('clears back to the initial state', () => {
    const view = renderHash();
    act(() => {
      view.current().actions.setTextInput('x');
      view.current().actions.setTextComparing(true);
      view.current().actions.clearText();
    });
    expect(view.text()).toEqual(INITIAL_TEXT_STATE);
  });
});

describe('algorithm selection', () => {
  it('sends nothing with every algorithm off', () => {
    const allOff = Object.fromEntries(ALL_ALGORITHMS.map((entry) => [entry.key, 'false']));
    const view = renderHash(new FakeStorage(allOff));
    expect(view.current().algorithms.hasEnabledAlgorithms).toBe(false);
    act(() => view.current().actions.setFilePath('/a'));
    view.runFile();
    view.runText();
    expect(core.calls).toEqual([]);
    act(() => view.current().actions.setAlgorithmEnabled('blake3', true));
    expect(view.current().algorithms.hasEnabledAlgorithms).toBe(true);
    view.runText();
    expect(core.last('calculate_text_hash').args.options).toMatchObject({
      blake3: true,
      md5: false,
    });
  });

  it('sends an algorithm of the other tools only while it is on', async () => {
    const view = renderHash(new FakeStorage({ xxh64: 'true' }));
    const settled = view.runText();
    const call = core.last('calculate_text_hash');
    expect(call.args.options).toMatchObject({ xxh64: true, sha256: true });
    expect(call.args.options).not.toHaveProperty('sm3');
    await answer(call, { status: 'completed', hashes }, settled);
    act(() => view.current().actions.setAlgorithmEnabled('xxh64', false));
    view.runText();
    expect(core.last('calculate_text_hash').args.options).not.toHaveProperty('xxh64');
  });

  it('writes changes through and resets every flag in catalogue order', () => {
    const storage = new FakeStorage({ sha3256: 'true' });
    const view = renderHash(storage);
    expect(view.current().algorithms.algorithms.sha3256).toBe(true);
    const actions = view.current().actions;
    act(() => actions.setAlgorithmEnabled('md5', false));
    expect(storage.writes).toEqual([['md5', 'false']]);
    expect(view.current().algorithms.algorithms.md5).toBe(false);
    act(() => actions.resetAlgorithms());
    expect(storage.writes.slice(1)).toEqual(
      ALL_ALGORITHMS.map((entry) => [entry.key, String(entry.defaultEnabled)]),
    );
    expect(view.current().algorithms.algorithms).toEqual(DEFAULT_ALGORITHM_SELECTION);
    expect(view.current().actions).toBe(actions);
  });
});
