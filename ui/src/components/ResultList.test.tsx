import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installClipboard, removeClipboard } from '../../test-utils/clipboard';
import { installFakeCore } from '../../test-utils/fakeCore';
import { act, fireEvent, render, screen, within } from '../../test-utils/render';
import { FakeStorage } from '../../test-utils/storage';
import type { HashResult } from '../bridge/commands';
import { ResultList, type ResultListProps } from './ResultList';

vi.mock('../bridge/native', () => ({
  invoke: vi.fn(),
  createChannel: vi.fn(),
  listenDragDropEvents: vi.fn(() => () => {}),
  osInfo: vi.fn(() => null),
}));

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

describe('verdict', () => {
  it('marks the matching row and names it in a green verdict', () => {
    show({ compareHash: `  ${MD5.toUpperCase()} ` });
    const verdict = screen.getByTestId('verdict');
    expect(verdict).toHaveAttribute('data-matched', 'true');
    expect(verdict).toHaveTextContent('Match found: MD5');
    const md5Row = screen
      .getAllByTestId('result-card')
      .find((card) => card.dataset.algorithm === 'MD5') as HTMLElement;
    expect(within(md5Row).getByTestId('match-badge')).toBeInTheDocument();
    const shaRow = screen
      .getAllByTestId('result-card')
      .find((card) => card.dataset.algorithm === 'SHA-256') as HTMLElement;
    expect(within(shaRow).queryByTestId('match-badge')).toBeNull();
  });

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

  it('names switched-off candidates in the disabled hint', () => {
    show({ compareHash: 'f'.repeat(32) }, new FakeStorage({ md4: 'false' }));
    const verdict = screen.getByTestId('verdict');
    expect(verdict).toHaveTextContent('Disabled in Settings: MD4');
    expect(verdict).not.toHaveTextContent('recalculate');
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

  it('copies one digest from its row, or only the selected part through the menu', async () => {
    const board = installClipboard();
    show();
    const row = screen.getAllByTestId('result-card')[1] as HTMLElement;
    await act(async () => {
      fireEvent.click(within(row).getByTestId('copy-hash'));
    });
    expect(board.content).toBe(MD5);

    const digest = within(row).getByTestId('digest');
    const text = digest.firstChild as Node;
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
  });
});
