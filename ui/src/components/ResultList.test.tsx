import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installClipboard, removeClipboard } from '../../test-utils/clipboard';
import { installFakeCore } from '../../test-utils/fakeCore';
import { act, fireEvent, render, screen, within } from '../../test-utils/render';
import { FakeStorage } from '../../test-utils/storage';
import type { HashResult } from '../bridge/commands';
import { ResultList, type ResultListProps } from './ResultList';

const SHA256 = 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad';
const MD5 = '900150983cd24fb0d6963f7d28e17f72';
const RESULTS: HashResult[] = [
  { type: 'SHA-256', hash: SHA256 },
  { type: 'MD5', hash: MD5 },
];

beforeEach(() => {
  installFakeCore();
});

afterEach(() => {
  removeClipboard();
  vi.useRealTimers();
});

function show(props: Partial<ResultListProps> = {}, storage = new FakeStorage()) {
  return render(<ResultList hashes={RESULTS} compareHash={null} onError={() => {}} {...props} />, {
    storage,
  });
}

// Both ways of showing results, each with the test id of its rows and the stored preference.
const LAYOUTS = [
  ['compact list', 'result-row', 'true'],
  ['cards', 'result-card', 'false'],
] as const;

const rowOf = (testId: string, type: string) =>
  screen.getAllByTestId(testId).find((row) => row.dataset.algorithm === type) as HTMLElement;

describe('verdict', () => {
  it.each(LAYOUTS)(
    'marks the matching row in the %s and names it in a green verdict',
    (_name, testId, compact) => {
      show(
        { compareHash: `  ${MD5.toUpperCase()} ` },
        new FakeStorage({ compactResults: compact }),
      );
      const verdict = screen.getByTestId('verdict');
      expect(verdict).toHaveAttribute('data-matched', 'true');
      expect(verdict).toHaveTextContent('Match found: MD5');
      const md5Row = rowOf(testId, 'MD5');
      expect(within(md5Row).getByTestId('match-badge')).toBeInTheDocument();
      expect(within(md5Row).getByTestId('digest')).toHaveStyle({
        color: 'var(--tarnvell-match-colour)',
      });
      const shaRow = rowOf(testId, 'SHA-256');
      expect(within(shaRow).queryByTestId('match-badge')).toBeNull();
    },
  );

  it('shows only the invalid hint for a hash that is not hexadecimal', () => {
    show({ compareHash: 'g123' });
    const verdict = screen.getByTestId('verdict');
    expect(verdict).toHaveAttribute('data-matched', 'false');
    expect(verdict).toHaveTextContent('No matching hash found');
    expect(verdict).toHaveTextContent('Not a valid hexadecimal hash');
    expect(verdict).not.toHaveTextContent('Settings');
  });

  it('names candidates to recalculate and candidates that are switched off', () => {
    // MD4 is on by default but has no row in this result list; MD5 has one and is not named.
    show({ compareHash: 'f'.repeat(32) });
    expect(screen.getByTestId('verdict')).toHaveTextContent(
      'Enabled in Settings — recalculate to check: MD4',
    );
  });

  it('names the one enabled algorithm of the length, not those switched off', () => {
    show({ compareHash: 'f'.repeat(32) }, new FakeStorage({ md4: 'false' }));
    const verdict = screen.getByTestId('verdict');
    expect(verdict).toHaveTextContent(
      'MD5 differs from the expected digest: the file is damaged or is not the file you expected',
    );
    expect(verdict).not.toHaveTextContent('Disabled in Settings');
    expect(verdict).not.toHaveTextContent('recalculate');
  });

  it('names switched-off candidates when several enabled ones could be meant', () => {
    show({ compareHash: 'f'.repeat(64) });
    expect(screen.getByTestId('verdict')).toHaveTextContent('Disabled in Settings: SHA3-256');
  });

  it.each([null, '', '   '])('shows no verdict for the expected hash %j', (compareHash) => {
    show({ compareHash });
    expect(screen.queryByTestId('verdict')).toBeNull();
  });
});

describe('statistics', () => {
  it('shows size, time and rate badges keeping their units', () => {
    show({ stats: { totalBytes: 10485760, elapsedMs: 2000 } });
    expect(screen.getByTestId('stat-size')).toHaveTextContent('10.0 MB');
    expect(screen.getByTestId('stat-time')).toHaveTextContent('2.00 s');
    expect(screen.getByTestId('stat-rate')).toHaveTextContent('5.00 MB/s');
    expect(screen.getByTestId('stat-rate')).toHaveStyle({ textTransform: 'none' });
  });

  it('leaves out the rate when no time elapsed', () => {
    show({ stats: { totalBytes: 100, elapsedMs: 0 } });
    expect(screen.getByTestId('stat-size')).toBeInTheDocument();
    expect(screen.getByTestId('stat-time')).toHaveTextContent('< 1 ms');
    expect(screen.queryByTestId('stat-rate')).toBeNull();
  });

  it('renders nothing without results', () => {
    show({ hashes: [] });
    expect(screen.queryByTestId('result-list')).toBeNull();
  });
});

describe('copying and letter case', () => {
  it('copies all lines in upper case once the switch is on, then ends the success look', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const board = installClipboard();
    const { storage } = show();
    fireEvent.click(screen.getByTestId('uppercase-toggle'));
    expect(storage.getItem('uppercaseHashes')).toBe('true');
    expect(screen.getByTestId('uppercase-toggle')).toHaveAttribute('aria-pressed', 'true');
    expect(screen.getAllByTestId('digest')[0]).toHaveTextContent(SHA256.toUpperCase());

    await act(async () => {
      fireEvent.click(screen.getByTestId('copy-all'));
    });
    expect(board.content).toBe(`SHA-256: ${SHA256.toUpperCase()}\nMD5: ${MD5.toUpperCase()}`);
    expect(screen.getByTestId('copy-all')).toHaveTextContent('Copied');

    act(() => vi.advanceTimersByTime(1499));
    expect(screen.getByTestId('copy-all')).toHaveTextContent('Copied');
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByTestId('copy-all')).toHaveTextContent('Copy all');
  });

  it('ends the success look at once when a new result list arrives', async () => {
    installClipboard();
    const { rerender } = render(
      <ResultList hashes={RESULTS} compareHash={null} onError={() => {}} />,
    );
    await act(async () => {
      fireEvent.click(screen.getByTestId('copy-all'));
    });
    expect(screen.getByTestId('copy-all')).toHaveTextContent('Copied');
    rerender(<ResultList hashes={[...RESULTS]} compareHash={null} onError={() => {}} />);
    expect(screen.getByTestId('copy-all')).toHaveTextContent('Copy all');
  });

  it('reports a clipboard that cannot be written', async () => {
    const onError = vi.fn();
    show({ onError });
    await act(async () => {
      fireEvent.click(screen.getByTestId('copy-all'));
    });
    expect(onError).toHaveBeenCalledWith('Clipboard write is not available');
    expect(screen.getByTestId('copy-all')).toHaveTextContent('Copy all');
  });

  it.each(LAYOUTS)(
    'copies one digest from its row in the %s, or only the selected part through the menu',
    async (_name, testId, compact) => {
      const board = installClipboard();
      show({}, new FakeStorage({ compactResults: compact }));
      const row = screen.getAllByTestId(testId)[1] as HTMLElement;
      await act(async () => {
        fireEvent.click(within(row).getByTestId('copy-hash'));
      });
      expect(board.content).toBe(MD5);

      const digest = within(row).getByTestId('digest');
      const walker = document.createTreeWalker(digest, NodeFilter.SHOW_TEXT);
      const text = walker.nextNode() as Node;
      const range = document.createRange();
      range.setStart(text, 0);
      range.setEnd(text, 6);
      document.getSelection()?.removeAllRanges();
      document.getSelection()?.addRange(range);
      fireEvent.contextMenu(digest, { clientX: 5, clientY: 5 });
      await act(async () => {
        fireEvent.click(screen.getByTestId('context-menu-copy'));
      });
      expect(board.content).toBe(MD5.slice(0, 6));
      document.getSelection()?.removeAllRanges();
    },
  );
});

describe('compact list and cards', () => {
  const SHA512 =
    'ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f';
  const LONG: HashResult[] = [
    { type: 'SHA-512', hash: SHA512 },
    { type: 'CRC32', hash: 'cbf43926' },
  ];

  it('shows one line per result by default, and cards once switched, remembering the choice', () => {
    const { storage } = show();
    expect(screen.getAllByTestId('result-row').map((row) => row.dataset.algorithm)).toEqual([
      'SHA-256',
      'MD5',
    ]);
    expect(screen.queryByTestId('result-card')).toBeNull();
    const toggle = screen.getByTestId('compact-toggle');
    expect(toggle).toHaveAttribute('aria-pressed', 'true');
    expect(toggle).toHaveAccessibleName('Compact result list');

    fireEvent.click(toggle);
    expect(storage.getItem('compactResults')).toBe('false');
    expect(screen.getAllByTestId('result-card')).toHaveLength(2);
    expect(screen.queryByTestId('result-row')).toBeNull();
    expect(screen.getByTestId('compact-toggle')).toHaveAttribute('aria-pressed', 'false');
  });

  it('keeps the start and the end of a long digest on its line, and the whole in its text', () => {
    show({ hashes: LONG });
    const [long, short] = screen.getAllByTestId('digest');
    expect(long).toHaveTextContent(SHA512);
    expect(long).toHaveAttribute('title', SHA512);
    expect(long?.children).toHaveLength(2);
    expect(long?.lastElementChild).toHaveTextContent(SHA512.slice(-12));
    expect(short?.children).toHaveLength(1);
    expect(short).toHaveTextContent('cbf43926');
  });

  it('shows the letter case chosen in the compact list too', () => {
    show({ hashes: LONG }, new FakeStorage({ uppercaseHashes: 'true' }));
    expect(screen.getAllByTestId('digest')[0]).toHaveAttribute('title', SHA512.toUpperCase());
  });
});
