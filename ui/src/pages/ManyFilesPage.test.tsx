import type { ReactNode } from 'react';
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { type FakeCore, installFakeCore } from '../../test-utils/fakeCore';
import { act, fireEvent, render, screen, waitFor, within } from '../../test-utils/render';
import { FakeStorage } from '../../test-utils/storage';
import { selectionOf } from '../lib/algorithms';
import { useFilesActions } from '../state/files';
import { ManyFilesPage } from './ManyFilesPage';

const A = 'a'.repeat(64);
const B = 'b'.repeat(64);

let core: FakeCore;
let restore: () => void;

// jsdom lays nothing out; the table's scroller must have a height for rows to be drawn.
beforeAll(() => {
  const height = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'clientHeight');
  const width = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'clientWidth');
  Object.defineProperty(HTMLElement.prototype, 'clientHeight', {
    configurable: true,
    get: () => 600,
  });
  Object.defineProperty(HTMLElement.prototype, 'clientWidth', {
    configurable: true,
    get: () => 900,
  });
  restore = () => {
    if (height) Object.defineProperty(HTMLElement.prototype, 'clientHeight', height);
    if (width) Object.defineProperty(HTMLElement.prototype, 'clientWidth', width);
  };
});
afterAll(() => restore());

beforeEach(() => {
  core = installFakeCore();
  Object.defineProperty(navigator, 'clipboard', {
    configurable: true,
    value: { writeText: vi.fn(() => Promise.resolve()) },
  });
});

const LISTED = {
  kind: 'listed',
  root: '/home/ann/photos',
  algorithms: ['SHA-256', 'MD5'],
  offset: 0,
  entries: [
    { path: '2026/a.jpg', size: 3, status: 'queued' },
    { path: 'a copy.jpg', size: 3, status: 'queued' },
    { path: 'b.jpg', size: 4, status: 'queued' },
    { path: 'pipe', size: 0, status: 'skipped', skip: 'fifo', reason: 'Named pipe' },
    { path: 'r\u0000\u00e9sum\u00e9', size: 9, status: 'queued' },
  ],
};

async function chooseFolder(paths: string[] = ['/home/ann/photos']) {
  fireEvent.click(screen.getByTestId('choose-folder'));
  const dialog = core.last('plugin:dialog|open');
  expect(dialog.args).toEqual({ multiple: true, directory: true });
  await core.answer(dialog, paths);
}

/** Chooses a folder, calculates SHA-256 and MD5, and streams the listing and three finished rows. */
async function calculated(answer = true, beside: ReactNode = null) {
  render(
    <>
      <ManyFilesPage />
      {beside}
    </>,
    { route: '/files', storage: new FakeStorage({ filesAlgorithms: 'sha256,md5' }) },
  );
  await chooseFolder();
  const call = core.last('calculate_files_hash');
  core.send(call, 'onResult', LISTED);
  core.send(call, 'onResult', {
    kind: 'hashed',
    rows: [
      { index: 0, bytes: 3, hashes: [A, '1'.repeat(32)] },
      { index: 1, bytes: 3, hashes: [A, '1'.repeat(32)] },
      { index: 2, bytes: 4, hashes: [B, '2'.repeat(32)] },
      { index: 4, error: 'Failed to read file: Input/output error (os error 5)' },
    ],
  });
  if (answer) {
    await core.answer(call, { status: 'completed', totalBytes: 10, elapsedMs: 20 });
  }
  return call;
}

const rows = () => screen.getAllByTestId('file-row');
const rowOf = (path: string) =>
  rows().find((row) => within(row).getByTestId('file-row-path').textContent === path);

/** Stands in for a drop, which replaces the chosen items whatever is running. */
function Dropper() {
  const { setFilesSelection } = useFilesActions();
  return (
    <button type="button" data-testid="drop" onClick={() => setFilesSelection(['/tmp/other'])} />
  );
}

/** The algorithms the choice shows as picked. */
const picked = () =>
  [...document.querySelectorAll('.mantine-MultiSelect-pill')].map((pill) => pill.textContent);

describe('ManyFilesPage', () => {
  it('starts with nothing chosen and Calculate off', () => {
    render(<ManyFilesPage />, { route: '/files' });
    expect(screen.getByTestId('files-selection')).toHaveTextContent('No files or folders chosen');
    expect(screen.getByTestId('files-calculate-button')).toBeDisabled();
  });

  it('shows the algorithms to compute before Calculate: SHA-256 alone at first, any other offered', async () => {
    const { storage } = render(<ManyFilesPage />, { route: '/files' });
    expect(picked()).toEqual(['SHA-256']);
    fireEvent.click(screen.getByTestId('files-algorithms'));
    expect(await screen.findByRole('option', { name: 'XXH64' })).toBeInTheDocument();
    expect(screen.getByRole('option', { name: 'CRC (cksum)' })).toBeInTheDocument();
    expect(screen.getByText('Other algorithms')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('option', { name: 'BLAKE2b-256' }));
    expect(picked()).toEqual(['SHA-256', 'BLAKE2b-256']);
    expect(storage.getItem('filesAlgorithms')).toBe('sha256,blake2b256');

    // Choosing the folder starts the run with the algorithms chosen before it.
    await chooseFolder();
    expect(core.last('calculate_files_hash').args.options).toEqual(
      selectionOf(['sha256', 'blake2b256']),
    );
  });

  it('keeps the choice it was given, and with none chosen turns Calculate off and says why', async () => {
    render(<ManyFilesPage />, {
      route: '/files',
      storage: new FakeStorage({ filesAlgorithms: 'xxh64,frobnicate' }),
    });
    expect(picked()).toEqual(['XXH64']);
    await chooseFolder();
    const call = core.last('calculate_files_hash');
    expect(call.args.options).toEqual(selectionOf(['xxh64']));
    await core.answer(call, { status: 'completed', totalBytes: 0, elapsedMs: 1 });
    expect(screen.getByTestId('files-calculate-button')).toBeEnabled();
    fireEvent.click(screen.getByTestId('files-algorithms'));
    fireEvent.click(await screen.findByRole('option', { name: 'XXH64' }));
    expect(picked()).toEqual([]);
    expect(screen.getByText('Choose at least one algorithm to calculate.')).toBeInTheDocument();
    expect(screen.getByTestId('files-calculate-button')).toBeDisabled();
  });

  it('takes several files from the dialog and shows the first of them', async () => {
    render(<ManyFilesPage />, { route: '/files' });
    fireEvent.click(screen.getByTestId('choose-files'));
    const dialog = core.last('plugin:dialog|open');
    expect(dialog.args).toEqual({ multiple: true, directory: false });
    await core.answer(dialog, ['/x/1', '/x/2', '/x/3', '/x/4', '/x/r\u0000\u00e9']);
    const selection = screen.getByTestId('files-selection');
    expect(selection).toHaveTextContent('/x/1');
    expect(selection).toHaveTextContent('and 2 more');
    // Choosing starts the run with what was chosen.
    expect(core.last('calculate_files_hash').args).toMatchObject({
      paths: ['/x/1', '/x/2', '/x/3', '/x/4', '/x/r\u0000\u00e9'],
    });
    expect(screen.getByTestId('files-progress')).toBeInTheDocument();
  });

  it('sends the chosen paths and algorithms, and shows rows, groups and counts', async () => {
    const call = await calculated();
    expect(call.args).toMatchObject({ paths: ['/home/ann/photos'] });
    expect(call.args.options).toEqual(selectionOf(['sha256', 'md5']));
    expect(typeof call.args.calcId).toBe('number');

    expect(rows()).toHaveLength(5);
    expect(rowOf('2026/a.jpg')).toHaveAttribute('data-status', 'hashed');
    expect(rowOf('2026/a.jpg')).toHaveAttribute('data-group', '1');
    expect(rowOf('a copy.jpg')).toHaveAttribute('data-group', '1');
    expect(rowOf('b.jpg')).not.toHaveAttribute('data-group');
    expect(rowOf('pipe')).toHaveAttribute('data-status', 'skipped');
    expect(rowOf('r\ufffdsumé')).toHaveAttribute('data-status', 'failed');
    expect(within(rowOf('b.jpg') as HTMLElement).getByTestId('file-row-digest')).toHaveTextContent(
      B,
    );
    expect(screen.getByTestId('count-hashed')).toHaveTextContent('3 hashed');
    expect(screen.getByTestId('count-identical')).toHaveTextContent('2 identical');
    expect(screen.getByTestId('count-failed')).toHaveTextContent('1 failed');
    expect(screen.getByTestId('count-skipped')).toHaveTextContent('1 skipped');
    expect(screen.queryByTestId('files-partial')).toBeNull();
  });

  it.each([
    { second: A, verdict: 'These two files are identical', identical: 'true' },
    { second: B, verdict: 'These two files differ', identical: 'false' },
  ])('says of two files: $verdict', async ({ second, verdict, identical }) => {
    render(<ManyFilesPage />, { route: '/files' });
    await chooseFolder(['/x/one', '/x/two']);
    const call = core.last('calculate_files_hash');
    core.send(call, 'onResult', {
      ...LISTED,
      root: '/x',
      entries: [
        { path: 'one', size: 3, status: 'queued' },
        { path: 'two', size: 3, status: 'queued' },
      ],
    });
    core.send(call, 'onResult', {
      kind: 'hashed',
      rows: [
        { index: 0, bytes: 3, hashes: [A, '1'.repeat(32)] },
        { index: 1, bytes: 3, hashes: [second, '1'.repeat(32)] },
      ],
    });
    await core.answer(call, { status: 'completed', totalBytes: 6, elapsedMs: 2 });
    expect(screen.getByTestId('files-pair')).toHaveTextContent(verdict);
    expect(screen.getByTestId('files-pair')).toHaveAttribute('data-identical', identical);
    expect(screen.queryByTestId('files-duplicates')).toBeNull();
  });

  it('sorts by a column, filters by name, and acts on a row from its menu', async () => {
    await calculated();
    const paths = () => rows().map((row) => within(row).getByTestId('file-row-path').textContent);
    fireEvent.click(screen.getByTestId('sort-size'));
    expect(paths()).toEqual(['pipe', '2026/a.jpg', 'a copy.jpg', 'b.jpg', 'r\ufffdsumé']);
    fireEvent.click(screen.getByTestId('sort-size'));
    expect(paths()[0]).toBe('r\ufffdsumé');
    expect(screen.getByTestId('sort-size').closest('th')).toHaveAttribute(
      'aria-sort',
      'descending',
    );
    fireEvent.change(screen.getByTestId('files-filter'), { target: { value: 'COPY' } });
    expect(paths()).toEqual(['a copy.jpg']);

    fireEvent.contextMenu(rowOf('a copy.jpg') as HTMLElement, { clientX: 40, clientY: 40 });
    fireEvent.click(await screen.findByTestId('row-menu-copy-line'));
    const write = vi.mocked(navigator.clipboard.writeText);
    expect(write).toHaveBeenLastCalledWith(`${A}  a copy.jpg`);
    fireEvent.keyDown(rowOf('a copy.jpg') as HTMLElement, { key: 'ContextMenu' });
    fireEvent.click(await screen.findByTestId('row-menu-open-folder'));
    expect(core.last('open_containing_folder').args).toEqual({
      path: '/home/ann/photos/a copy.jpg',
    });
  });

  it('walks the rows with the arrow keys', async () => {
    await calculated();
    const first = rows()[0] as HTMLElement;
    expect(first).toHaveAttribute('tabindex', '0');
    expect(rows()[1]).toHaveAttribute('tabindex', '-1');
    first.focus();
    fireEvent.keyDown(first, { key: 'ArrowDown' });
    await waitFor(() => expect(document.activeElement).toBe(rows()[1]));
    fireEvent.keyDown(rows()[1] as HTMLElement, { key: 'End' });
    await waitFor(() => expect(document.activeElement).toBe(rows().at(-1)));
  });

  it('shows identical files as groups and problems on their own', async () => {
    await calculated();
    fireEvent.click(screen.getByRole('radio', { name: 'Identical' }));
    expect(rows().map((row) => row.getAttribute('data-group'))).toEqual(['1', '1']);
    expect(
      within(rowOf('a copy.jpg') as HTMLElement).getByTestId('file-row-group'),
    ).toHaveTextContent('same as 1 other');
    expect(screen.getByTestId('files-duplicates')).toHaveTextContent(
      '2 files in 1 group of identical files, 3 B duplicated',
    );
    expect(screen.queryByTestId('files-pair')).toBeNull();
    fireEvent.click(screen.getByRole('radio', { name: 'Problems' }));
    expect(rows().map((row) => row.getAttribute('data-status'))).toEqual(['skipped', 'failed']);
  });

  it('copies a row and all rows as checksum lines of the chosen digest', async () => {
    await calculated();
    const write = vi.mocked(navigator.clipboard.writeText);
    fireEvent.click(within(rowOf('b.jpg') as HTMLElement).getByTestId('file-row-copy'));
    await waitFor(() => expect(write).toHaveBeenLastCalledWith(`${B}  b.jpg`));
    fireEvent.click(screen.getByTestId('files-copy-all'));
    await waitFor(() =>
      expect(write).toHaveBeenLastCalledWith(`${A}  2026/a.jpg\n${A}  a copy.jpg\n${B}  b.jpg`),
    );
  });

  it('saves a SHA256SUMS of the hashed files beside them', async () => {
    await calculated();
    fireEvent.click(screen.getByTestId('save-checksum-button'));
    expect(await screen.findByTestId('save-checksum-bsd')).toHaveTextContent(
      'BSD tags (SHA256SUMS)',
    );
    fireEvent.click(screen.getByTestId('save-checksum-gnu'));
    const save = core.last('save_checksum_file');
    expect(save.args).toEqual({
      format: 'gnu',
      algorithm: 'sha256',
      defaultFileName: 'SHA256SUMS',
      root: '/home/ann/photos',
      entries: [
        { path: '2026/a.jpg', hash: A, size: 3 },
        { path: 'a copy.jpg', hash: A, size: 3 },
        { path: 'b.jpg', hash: B, size: 4 },
      ],
    });
    await core.answer(save, {
      written: true,
      path: '/home/ann/photos/SHA256SUMS',
      leftOut: [],
    });
    expect(screen.getByTestId('save-checksum-button')).toHaveAttribute('data-saved', 'true');
    expect(screen.queryByTestId('checksum-left-out')).toBeNull();
    // Where it went, and the file that could not be read, named.
    expect(screen.getByTestId('checksum-saved-path')).toHaveTextContent(
      'Saved to /home/ann/photos/SHA256SUMS',
    );
    expect(screen.getByTestId('checksum-unread')).toHaveTextContent(
      '1 file could not be read and is not in the list:',
    );
    expect(screen.getAllByTestId('checksum-unread-name').map((name) => name.textContent)).toEqual([
      'r\ufffdsum\u00e9',
    ]);
    fireEvent.click(screen.getByTestId('checksum-saved-open'));
    const open = core.last('open_containing_folder');
    expect(open.args).toEqual({ path: '/home/ann/photos/SHA256SUMS' });
    await core.fail(open, 'Failed to open folder: No such file or directory (os error 2)');
    expect(await screen.findByTestId('error-dialog')).toHaveTextContent(/does not exist/);
  });

  it("saves cksum's CRCs in cksum's own lines, with each file's size", async () => {
    render(<ManyFilesPage />, {
      route: '/files',
      storage: new FakeStorage({ filesAlgorithms: 'cksum' }),
    });
    await chooseFolder();
    const call = core.last('calculate_files_hash');
    core.send(call, 'onResult', { ...LISTED, algorithms: ['CRC (cksum)'] });
    core.send(call, 'onResult', {
      kind: 'hashed',
      rows: [{ index: 2, bytes: 4, hashes: ['48aa78a2'] }],
    });
    await core.answer(call, { status: 'completed', totalBytes: 4, elapsedMs: 2 });
    fireEvent.click(screen.getByTestId('save-checksum-button'));
    expect(await screen.findByTestId('save-checksum-cksum')).toHaveTextContent(
      'cksum lines (CKSUMS)',
    );
    expect(screen.queryByTestId('save-checksum-gnu')).toBeNull();
    fireEvent.click(screen.getByTestId('save-checksum-cksum'));
    expect(core.last('save_checksum_file').args).toMatchObject({
      format: 'cksum',
      algorithm: 'cksum',
      defaultFileName: 'CKSUMS',
      entries: [{ path: 'b.jpg', hash: '48aa78a2', size: 4 }],
    });
  });

  it('says which files a saved list had to leave out, until a list holds them all', async () => {
    await calculated();
    const save = async (leftOut: string[]) => {
      fireEvent.click(screen.getByTestId('save-checksum-button'));
      fireEvent.click(await screen.findByTestId('save-checksum-gnu'));
      await core.answer(core.last('save_checksum_file'), { written: true, leftOut });
    };
    await save(['two\nlines', 'r\u0000\u00e9', ';semi', 'd', 'e']);
    expect(screen.getByTestId('checksum-left-out')).toHaveTextContent(
      '5 files could not be written in this format and are not in the list:',
    );
    expect(screen.getAllByTestId('checksum-left-out-name').map((name) => name.textContent)).toEqual(
      ['two\u240alines', 'r\ufffd', ';semi'],
    );
    expect(screen.getByTestId('checksum-left-out')).toHaveTextContent('and 2 more');
    expect(screen.getByTestId('save-checksum-button')).toHaveAttribute('data-saved', 'true');

    await save([]);
    expect(screen.queryByTestId('checksum-left-out')).toBeNull();
  });

  it('shows nothing saved when the save dialog is dismissed', async () => {
    await calculated();
    fireEvent.click(screen.getByTestId('save-checksum-button'));
    fireEvent.click(await screen.findByTestId('save-checksum-gnu'));
    await core.answer(core.last('save_checksum_file'), false);
    expect(screen.getByTestId('save-checksum-button')).not.toHaveAttribute('data-saved');
    expect(screen.queryByTestId('checksum-left-out')).toBeNull();
  });

  it('exports the table with its file column', async () => {
    await calculated();
    fireEvent.click(screen.getByTestId('export-button'));
    const exported = core.last('export_file_hashes');
    expect(exported.args.format).toBe('csv');
    expect(exported.args.defaultFileName).toMatch(/^Tarnvell-Files-\d{4}-\d\d-\d\d\.csv$/);
    expect(exported.args.files).toEqual([
      expect.objectContaining({
        path: '2026/a.jpg',
        size: 3,
        status: 'hashed',
        hashes: [
          { type: 'SHA-256', hash: A },
          { type: 'MD5', hash: '1'.repeat(32) },
        ],
      }),
      expect.anything(),
      expect.anything(),
      { path: 'pipe', size: null, status: 'skipped', reason: 'Named pipe', hashes: [] },
      expect.objectContaining({ status: 'failed', hashes: [] }),
    ]);
  });

  it('cancels, keeps what finished and marks the rest as not hashed', async () => {
    const call = await calculated(false);
    core.send(call, 'onProgress', {
      filesDone: 3,
      filesTotal: 4,
      bytesDone: 10,
      bytesTotal: 19,
      listingDone: true,
      elapsedMs: 400,
      percentage: 52.5,
      bytesPerSecond: 25,
      remainingMs: 1200,
    });
    expect(screen.getByTestId('files-progress-counts')).toHaveTextContent('3 of 4 files');
    expect(screen.getByTestId('progress-bytes')).toHaveTextContent('10 B / 19 B');
    expect(screen.getByTestId('progress-percent')).toHaveTextContent('52%');
    // Rate and time left are the page's own measure, unknown after one message.
    expect(screen.queryByTestId('progress-remaining')).toBeNull();
    fireEvent.click(screen.getByTestId('files-cancel-button'));
    expect(core.cancels).toEqual([['cancel_files_hash', call.args.calcId]]);
    expect(screen.getByTestId('files-cancel-button')).toBeDisabled();
    await act(async () => {
      call.resolve({
        status: 'cancelled',
        hashed: 3,
        notHashed: 0,
        totalBytes: 10,
        elapsedMs: 400,
      });
    });
    expect(screen.getByTestId('files-partial')).toBeInTheDocument();
    expect(rowOf('2026/a.jpg')).toHaveAttribute('data-status', 'hashed');
  });

  it('shows a failed run in the error dialog', async () => {
    render(<ManyFilesPage />, { route: '/files' });
    await chooseFolder();
    await core.fail(core.last('calculate_files_hash'), 'Hash task failed: out of memory');
    expect(await screen.findByText('Hash task failed: out of memory')).toBeInTheDocument();
  });

  it('a drop during a calculation abandons it and drops its late rows', async () => {
    const call = await calculated(false, <Dropper />);
    fireEvent.click(screen.getByTestId('drop'));
    expect(core.cancels).toEqual([['cancel_files_hash', call.args.calcId]]);
    core.send(call, 'onResult', LISTED);
    expect(screen.queryByTestId('file-row')).toBeNull();
    expect(screen.getByTestId('files-selection')).toHaveTextContent('/tmp/other');
  });
});
