import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { type FakeCore, installFakeCore } from '../../test-utils/fakeCore';
import { act, fireEvent, render, screen } from '../../test-utils/render';
import { FakeStorage } from '../../test-utils/storage';
import type { HashResult } from '../bridge/commands';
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

describe('ExportMenu', () => {
  it('exports in the remembered format, in the displayed letter case', async () => {
    render(<ExportMenu hashes={RESULTS} onError={() => {}} />, {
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
    const { storage } = render(<ExportMenu hashes={RESULTS} onError={() => {}} />);
    fireEvent.click(screen.getByTestId('export-menu-toggle'));
    fireEvent.click(screen.getByTestId('export-format-json'));
    expect(core.last('export_hashes').args.format).toBe('json');
    expect(storage.getItem('exportFormat')).toBe('json');
    expect(mainButton()).toHaveTextContent('Export (JSON)');
  });

  it('ignores further clicks while the save dialog is open', async () => {
    render(<ExportMenu hashes={RESULTS} onError={() => {}} />);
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
    render(<ExportMenu hashes={RESULTS} onError={() => {}} />);
    fireEvent.click(mainButton());
    await core.answer(core.last('export_hashes'), true);
    expect(mainButton()).toHaveAttribute('data-exported', 'true');
    act(() => vi.advanceTimersByTime(1499));
    expect(mainButton()).toHaveAttribute('data-exported', 'true');
    act(() => vi.advanceTimersByTime(1));
    expect(mainButton()).not.toHaveAttribute('data-exported');
  });

  it('shows nothing when the save dialog is dismissed', async () => {
    render(<ExportMenu hashes={RESULTS} onError={() => {}} />);
    fireEvent.click(mainButton());
    await core.answer(core.last('export_hashes'), false);
    expect(mainButton()).not.toHaveAttribute('data-exported');
  });

  it('reports a failure while shown and drops it once gone', async () => {
    const onError = vi.fn();
    const { unmount } = render(<ExportMenu hashes={RESULTS} onError={onError} />);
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
