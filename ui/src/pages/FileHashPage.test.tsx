import { beforeEach, describe, expect, it } from 'vitest';
import { type FakeCore, installFakeCore } from '../../test-utils/fakeCore';
import { fireEvent, render, screen } from '../../test-utils/render';
import { FakeStorage } from '../../test-utils/storage';
import { ALL_ALGORITHMS } from '../lib/algorithms';
import { FileHashPage } from './FileHashPage';

const DIALOG = 'plugin:dialog|open';
const CALCULATE = 'calculate_file_hash';
const SHA256 = 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855';
const COMPLETED = {
  status: 'completed',
  hashes: [
    { type: 'SHA-256', hash: SHA256 },
    { type: 'CRC32', hash: '00000000' },
  ],
  totalBytes: 2048,
  elapsedMs: 12,
};

let core: FakeCore;

beforeEach(() => {
  core = installFakeCore();
});

const pathField = () => screen.getByTestId('file-path') as HTMLInputElement;
const calculate = () => screen.getByTestId('calculate-button');

async function choose(path: string | null) {
  fireEvent.click(screen.getByTestId('select-file'));
  await core.answer(core.last(DIALOG), path);
}

async function calculated(answer: unknown = COMPLETED) {
  await choose('/home/u/disk.img');
  fireEvent.click(calculate());
  await core.answer(core.last(CALCULATE), answer);
}

describe('FileHashPage', () => {
  it('starts empty: no path, Calculate disabled, no Clear, no results', () => {
    render(<FileHashPage />);
    expect(pathField().value).toBe('');
    expect(pathField()).toHaveAccessibleName('File path');
    expect(calculate()).toBeDisabled();
    expect(screen.queryByTestId('clear-button')).toBeNull();
    expect(screen.queryByTestId('result-list')).toBeNull();
    expect(screen.queryByTestId('no-algorithms')).toBeNull();
  });

  it('keeps Calculate disabled and shows the hint with every algorithm off', async () => {
    const storage = new FakeStorage(
      Object.fromEntries(ALL_ALGORITHMS.map((entry) => [entry.key, 'false'])),
    );
    render(<FileHashPage />, { storage });
    expect(screen.getByTestId('no-algorithms')).toBeInTheDocument();
    await choose('/tmp/a');
    expect(pathField().value).toBe('/tmp/a');
    expect(calculate()).toBeDisabled();
    expect(screen.getByTestId('no-algorithms')).toBeInTheDocument();
  });

  it('opens one dialog for two quick clicks on the path field', async () => {
    render(<FileHashPage />);
    fireEvent.click(pathField());
    fireEvent.click(pathField());
    expect(core.count(DIALOG)).toBe(1);
    expect(core.last(DIALOG).args).toEqual({ multiple: false, directory: false });
    await core.answer(core.last(DIALOG), '/tmp/b');
    expect(pathField().value).toBe('/tmp/b');
    expect(calculate()).not.toBeDisabled();
    expect(screen.getByTestId('clear-button')).toBeInTheDocument();
  });

  it('shows a name that is not UTF-8 readably and sends the page form back untouched', async () => {
    render(<FileHashPage />);
    const latin1 = '/tmp/r\u0000\u00e9.bin';
    await choose(latin1);
    expect(pathField().value).toBe('/tmp/r\ufffd.bin');
    fireEvent.click(calculate());
    expect(core.last(CALCULATE).args.filePath).toBe(latin1);
  });

  it('keeps path and results when the dialog is dismissed', async () => {
    render(<FileHashPage />);
    await calculated();
    await choose(null);
    expect(pathField().value).toBe('/home/u/disk.img');
    expect(screen.getAllByTestId('result-row')).toHaveLength(2);
  });

  it('shows progress while running, cancels with a spinner, and returns with a note instead of results', async () => {
    render(<FileHashPage />);
    await choose('/tmp/big.iso');
    fireEvent.click(calculate());
    const call = core.last(CALCULATE);
    expect(pathField()).toBeDisabled();
    expect(screen.getByTestId('select-file')).toBeDisabled();
    expect(screen.queryByTestId('calculate-button')).toBeNull();

    core.progress(call, { bytesProcessed: 1048064, totalBytes: 2097152, percentage: 99.9 });
    expect(screen.getByTestId('progress-percent')).toHaveTextContent('99%');
    expect(screen.getByTestId('progress-bytes')).toHaveTextContent('1.00 MB / 2.00 MB');

    fireEvent.click(screen.getByTestId('cancel-button'));
    expect(core.cancels).toEqual([['cancel_file_hash', call.args.calcId]]);
    expect(screen.getByTestId('cancel-button')).toBeDisabled();

    await core.answer(call, { status: 'cancelled' });
    expect(screen.queryByTestId('file-progress')).toBeNull();
    expect(calculate()).not.toBeDisabled();
    expect(screen.queryByTestId('result-list')).toBeNull();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByTestId('cancelled-note')).toHaveTextContent('Cancelled');

    // The next calculation takes the note away.
    fireEvent.click(calculate());
    expect(screen.queryByTestId('cancelled-note')).toBeNull();
  });

  it('reads 100% only once the core reports completion', async () => {
    render(<FileHashPage />);
    await choose('/tmp/c');
    fireEvent.click(calculate());
    core.progress(core.last(CALCULATE), { bytesProcessed: 10, totalBytes: 10, percentage: 100 });
    expect(screen.getByTestId('progress-percent')).toHaveTextContent('100%');
  });

  it('shows results with statistics, the malware-scan link and the export menu', async () => {
    render(<FileHashPage />);
    await calculated();
    expect(screen.getAllByTestId('result-row').map((row) => row.dataset.algorithm)).toEqual([
      'SHA-256',
      'CRC32',
    ]);
    expect(screen.getByTestId('stat-size')).toHaveTextContent('2.00 KB');
    expect(screen.getByTestId('virustotal-button')).toBeInTheDocument();
    expect(screen.getByTestId('export-button')).toBeInTheDocument();
    expect(screen.getByTestId('clear-button')).toBeInTheDocument();
  });

  it('shows a failure in the error dialog until it is closed', async () => {
    render(<FileHashPage />);
    await choose('/root/secret');
    fireEvent.click(calculate());
    await core.fail(core.last(CALCULATE), 'Failed to open file: Permission denied (os error 13)');
    const dialog = screen.getByRole('dialog');
    expect(dialog).toHaveTextContent('An error occurred');
    expect(dialog).toHaveTextContent('Failed to open file: Permission denied (os error 13)');
    expect(screen.queryByTestId('result-list')).toBeNull();
    fireEvent.click(screen.getByTestId('error-dialog-ok'));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(pathField().value).toBe('/root/secret');
  });

  it('shows a failing file dialog in the error dialog', async () => {
    render(<FileHashPage />);
    fireEvent.click(screen.getByTestId('select-file'));
    await core.fail(core.last(DIALOG), 'Portal not available');
    expect(screen.getByRole('dialog')).toHaveTextContent('Portal not available');
  });

  it('clears a typed expected hash even without a file', () => {
    render(<FileHashPage />);
    fireEvent.click(screen.getByTestId('compare-checkbox'));
    fireEvent.change(screen.getByTestId('compare-input'), { target: { value: 'abc' } });
    fireEvent.click(screen.getByTestId('clear-button'));
    expect(screen.getByTestId('compare-checkbox')).not.toBeChecked();
    expect(screen.queryByTestId('compare-input')).toBeNull();
    expect(screen.queryByTestId('clear-button')).toBeNull();
  });

  it('hides the verdict when Compare is unticked but keeps the expected hash', async () => {
    render(<FileHashPage />);
    await calculated();
    fireEvent.click(screen.getByTestId('compare-checkbox'));
    fireEvent.change(screen.getByTestId('compare-input'), { target: { value: SHA256 } });
    expect(screen.getByTestId('verdict')).toHaveTextContent('Match found: SHA-256');
    fireEvent.click(screen.getByTestId('compare-checkbox'));
    expect(screen.queryByTestId('verdict')).toBeNull();
    fireEvent.click(screen.getByTestId('compare-checkbox'));
    expect((screen.getByTestId('compare-input') as HTMLInputElement).value).toBe(SHA256);
  });

  it.each(['Enter', ' '])('opens the dialog for %j on the path field', (key) => {
    render(<FileHashPage />);
    expect(fireEvent.keyDown(pathField(), { key })).toBe(false);
    expect(core.count(DIALOG)).toBe(1);
    fireEvent.keyDown(pathField(), { key: 'a' });
    expect(core.count(DIALOG)).toBe(1);
  });

  it('offers the whole path on hover and shows a non-UTF-8 byte readably', async () => {
    render(<FileHashPage />);
    await choose('/home/u/r\u0000\u00e9sum\u0000\u00e9.pdf');
    expect(pathField().value).toBe('/home/u/r\ufffdsum\ufffd.pdf');
    expect(pathField()).toHaveAttribute('title', '/home/u/r\ufffdsum\ufffd.pdf');
  });

  it('calculates at once a file picked with the setting on', async () => {
    render(<FileHashPage />, { storage: new FakeStorage({ autoCalculate: 'true' }) });
    await choose('/tmp/at-once.bin');
    expect(core.last(CALCULATE).args.filePath).toBe('/tmp/at-once.bin');
    expect(screen.getByTestId('file-progress')).toBeInTheDocument();
  });

  it('waits for Calculate with the setting off, as it is by default', async () => {
    render(<FileHashPage />);
    await choose('/tmp/later.bin');
    expect(core.count(CALCULATE)).toBe(0);
  });

  it('puts the focus on the results when a calculation ends, and on Calculate after a cancel', async () => {
    render(<FileHashPage />);
    await choose('/tmp/focus.bin');
    calculate().focus();
    fireEvent.click(calculate());
    await core.answer(core.last(CALCULATE), { status: 'cancelled' });
    expect(document.activeElement).toBe(calculate());

    fireEvent.click(calculate());
    await core.answer(core.last(CALCULATE), COMPLETED);
    expect(document.activeElement).toBe(screen.getByTestId('results-region'));
    expect(screen.getByRole('region', { name: 'Output' })).toContainElement(
      screen.getByTestId('result-list'),
    );
  });

  it('leaves the focus where the user put it during the calculation', async () => {
    render(<FileHashPage />);
    await choose('/tmp/focus.bin');
    fireEvent.click(calculate());
    fireEvent.click(screen.getByTestId('compare-checkbox'));
    const input = screen.getByTestId('compare-input');
    input.focus();
    await core.answer(core.last(CALCULATE), COMPLETED);
    expect(document.activeElement).toBe(input);
  });

  it('ignores a dialog answer that arrives after the page was left', async () => {
    const { unmount } = render(<FileHashPage />);
    fireEvent.click(screen.getByTestId('select-file'));
    const dialog = core.last(DIALOG);
    unmount();
    await core.answer(dialog, '/tmp/late');
    render(<FileHashPage />);
    expect(pathField().value).toBe('');
  });
});
