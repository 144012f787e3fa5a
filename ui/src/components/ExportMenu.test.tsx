import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { type FakeCore, installFakeCore } from '../../test-utils/fakeCore';
import { act, fireEvent, render, screen } from '../../test-utils/render';
import { FakeStorage } from '../../test-utils/storage';
import { exportHashes, type HashResult } from '../bridge/commands';
import { applyHashCaseToList } from '../lib/formatHash';
import { ExportMenu } from './ExportMenu';

const RESULTS: HashResult[] = [
  { type: 'SHA-256', hash: 'ab12' },
  { type: 'CRC32', hash: 'cd34' },
];

let core: FakeCore;

beforeEach(() => {
  core = installFakeCore();
});

afterEach(() => {
  vi.useRealTimers();
});

const mainButton = () => screen.getByTestId('export-button');

/** The menu as the result pages use it: their list, in the letter case shown. */
function ResultsMenu({
  hashes = RESULTS,
  onError = () => {},
}: {
  hashes?: readonly HashResult[];
  onError?: (message: string) => void;
}) {
  return (
    <ExportMenu
      rows={(uppercase) => applyHashCaseToList(hashes, uppercase)}
      write={exportHashes}
      subject={hashes}
      onError={onError}
    />
  );
}

describe('ExportMenu', () => {
  it('exports in the remembered format, in the displayed letter case', async () => {
    render(<ResultsMenu />, {
      storage: new FakeStorage({ exportFormat: 'html', uppercaseHashes: 'true' }),
    });
    expect(mainButton()).toHaveTextContent('Export (HTML)');
    expect(screen.getByTestId('export-menu-toggle')).toHaveAccessibleName(
      'Export (CSV, JSON, HTML, TXT)',
    );
    fireEvent.click(mainButton());
    const call = core.last('export_hashes');
    expect(call.args.format).toBe('html');
    expect(call.args.hashes).toEqual([
      { type: 'SHA-256', hash: 'AB12' },
      { type: 'CRC32', hash: 'CD34' },
    ]);
  });

  it('remembers a format picked from the menu and exports it at once', () => {
    const { storage } = render(<ResultsMenu />);
    fireEvent.click(screen.getByTestId('export-menu-toggle'));
    fireEvent.click(screen.getByTestId('export-format-json'));
    expect(core.last('export_hashes').args.format).toBe('json');
    expect(storage.getItem('exportFormat')).toBe('json');
    expect(mainButton()).toHaveTextContent('Export (JSON)');
  });

  it('ignores further clicks while the save dialog is open', async () => {
    render(<ResultsMenu />);
    fireEvent.click(mainButton());
    fireEvent.click(mainButton());
    expect(core.count('export_hashes')).toBe(1);
    expect(mainButton()).toBeDisabled();
    expect(screen.getByTestId('export-menu-toggle')).toBeDisabled();
    await core.answer(core.last('export_hashes'), false);
    expect(mainButton()).not.toBeDisabled();
    fireEvent.click(mainButton());
    expect(core.count('export_hashes')).toBe(2);
  });

  it('shows success for 1500 ms after a file was written', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    render(<ResultsMenu />);
    fireEvent.click(mainButton());
    await core.answer(core.last('export_hashes'), true);
    expect(mainButton()).toHaveAttribute('data-exported', 'true');
    act(() => vi.advanceTimersByTime(1499));
    expect(mainButton()).toHaveAttribute('data-exported', 'true');
    act(() => vi.advanceTimersByTime(1));
    expect(mainButton()).not.toHaveAttribute('data-exported');
  });

  it('ends the success look at once when other rows are shown', async () => {
    const { rerender } = render(<ResultsMenu />);
    fireEvent.click(mainButton());
    await core.answer(core.last('export_hashes'), true);
    expect(mainButton()).toHaveAttribute('data-exported', 'true');
    rerender(<ResultsMenu hashes={[...RESULTS]} />);
    expect(mainButton()).not.toHaveAttribute('data-exported');
  });

  it('exports nothing when there are no rows', () => {
    render(<ResultsMenu hashes={[]} />);
    fireEvent.click(mainButton());
    expect(core.count('export_hashes')).toBe(0);
    expect(mainButton()).not.toBeDisabled();
  });

  it('shows nothing when the save dialog is dismissed', async () => {
    render(<ResultsMenu />);
    fireEvent.click(mainButton());
    await core.answer(core.last('export_hashes'), false);
    expect(mainButton()).not.toHaveAttribute('data-exported');
  });

  it('reports a failure while shown and drops it once gone', async () => {
    const onError = vi.fn();
    const { unmount } = render(<ResultsMenu onError={onError} />);
    fireEvent.click(mainButton());
    await core.fail(core.last('export_hashes'), 'Failed to write export file: Disk full');
    expect(onError).toHaveBeenCalledWith('Failed to write export file: Disk full');
    expect(mainButton()).not.toHaveAttribute('data-exported');

    fireEvent.click(mainButton());
    unmount();
    await core.fail(core.last('export_hashes'), 'late');
    expect(onError).toHaveBeenCalledTimes(1);
  });
});
