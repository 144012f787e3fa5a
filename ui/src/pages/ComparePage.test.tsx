import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { type FakeCore, installFakeCore, type PendingCall } from '../../test-utils/fakeCore';
import { act, fireEvent, render, screen, within } from '../../test-utils/render';
import { ComparePage } from './ComparePage';

const A = 'a'.repeat(64);
const B = 'b'.repeat(64);

let core: FakeCore;
let restore: () => void;

// jsdom lays nothing out; the table's scroller must have a height for rows to be drawn.
beforeAll(() => {
  const height = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'clientHeight');
  Object.defineProperty(HTMLElement.prototype, 'clientHeight', {
    configurable: true,
    get: () => 600,
  });
  restore = () => {
    if (height) Object.defineProperty(HTMLElement.prototype, 'clientHeight', height);
  };
});
afterAll(() => restore());

beforeEach(() => {
  core = installFakeCore();
});

/** Chooses a side through the open dialog, a file or a folder. */
async function choose(side: 'left' | 'right', what: 'file' | 'folder', path: string) {
  fireEvent.click(screen.getByTestId(`compare-${side}-${what}`));
  const dialog = core.last('plugin:dialog|open');
  expect(dialog.args).toEqual({ multiple: false, directory: what === 'folder' });
  await core.answer(dialog, path);
  expect(screen.getByTestId(`compare-${side}-path`)).toHaveTextContent(path);
}

async function started(left: string, right: string, what: 'file' | 'folder' = 'file') {
  render(<ComparePage />, { route: '/compare' });
  expect(screen.getByTestId('compare-left-path')).toHaveTextContent('Nothing chosen');
  expect(screen.getByTestId('compare-button')).toBeDisabled();
  await choose('left', what, left);
  await choose('right', what, right);
  fireEvent.click(screen.getByTestId('compare-button'));
  const call = core.last('compare_paths');
  expect(call.args).toMatchObject({ left, right, algorithm: 'blake3', everyDigest: false });
  expect(screen.getByTestId('files-progress')).toBeInTheDocument();
  return call;
}

const rows = () => screen.getAllByTestId('file-row');
const statuses = () => rows().map((row) => row.getAttribute('data-status'));

function twoFolders(call: PendingCall, mode: 'folders' | 'list' = 'folders') {
  core.send(call, 'onResult', {
    kind: 'listed',
    mode,
    left: '/home/ann/photos',
    right: mode === 'list' ? '/home/ann/SHA256SUMS' : '/backup/photos',
    algorithms: ['BLAKE3'],
    offset: 0,
    entries: [
      { path: 'a.jpg', sides: 'both', leftSize: 3, rightSize: 3 },
      { path: 'b.jpg', sides: 'both', leftSize: 3, rightSize: 4 },
      { path: 'new/c.jpg', sides: 'right', rightSize: 5 },
      { path: 'old/c.jpg', sides: 'left', leftSize: 5 },
      { path: 'only.txt', sides: 'left', leftSize: 1 },
      { path: 'locked', sides: 'both', leftSize: 2, rightSize: 2 },
    ],
  });
  core.send(call, 'onResult', {
    kind: 'compared',
    rows: [
      { index: 0, verdict: 'same', algorithm: 'BLAKE3' },
      {
        index: 1,
        verdict: 'different',
        algorithm: 'BLAKE3',
        leftDigest: A,
        rightDigest: B,
        firstDifference: 3,
      },
      { index: 2, verdict: 'moved', algorithm: 'BLAKE3', other: 3, side: 'right', rightDigest: A },
      { index: 3, verdict: 'moved', algorithm: 'BLAKE3', other: 2, side: 'left', leftDigest: A },
      { index: 4, verdict: 'onlyLeft', algorithm: 'BLAKE3', leftDigest: B },
      {
        index: 5,
        verdict: 'failed',
        algorithm: 'BLAKE3',
        side: 'right',
        reason: 'Failed to open file: Permission denied (os error 13)',
      },
    ],
  });
}

describe('ComparePage with two files', () => {
  const answer = {
    status: 'completed',
    mode: 'files',
    algorithm: 'BLAKE3',
    totalBytes: 24,
    elapsedMs: 1,
  };

  it.each<[string, Record<string, unknown>, string, string]>([
    [
      'identical',
      { verdict: 'identical', leftSize: 12, rightSize: 12, digest: A },
      'Identical',
      `Same size (12 B) and same BLAKE3 digest: ${A}`,
    ],
    [
      'different where they differ',
      { verdict: 'different', leftSize: 12, rightSize: 12, firstDifference: 7 },
      'Different',
      'Sizes 12 B and 12 B; the first byte that differs is at offset 7',
    ],
    [
      'different where the shorter one ends',
      { verdict: 'different', leftSize: 12, rightSize: 20, firstDifference: 12 },
      'Different',
      'Sizes 12 B and 20 B; the shorter one is the start of the longer, which goes on at offset 12',
    ],
    [
      'not compared, and why',
      {
        verdict: 'failed',
        leftSize: 12,
        rightSize: 0,
        side: 'right',
        reason: 'Failed to open file: No such file or directory (os error 2)',
      },
      'Not compared',
      'Right: Failed to open file: No such file or directory (os error 2)',
    ],
  ])('answers in one line: %s', async (_what, verdict, title, detail) => {
    const call = await started('/x/a.iso', '/y/a.iso');
    await core.answer(call, { ...answer, ...verdict });
    expect(screen.queryByTestId('files-progress')).toBeNull();
    const shown = screen.getByTestId('compare-verdict');
    expect(shown).toHaveAttribute('data-verdict', verdict.verdict);
    expect(shown).toHaveTextContent(title);
    expect(screen.getByTestId('compare-verdict-detail')).toHaveTextContent(detail);
    expect(screen.queryByTestId('compare-results')).toBeNull();
  });

  it('cancels, and says no verdict was reached', async () => {
    const call = await started('/x/a.iso', '/y/a.iso');
    fireEvent.click(screen.getByTestId('files-cancel-button'));
    expect(core.cancels).toEqual([['cancel_compare', call.args.calcId]]);
    await core.answer(call, { ...answer, status: 'cancelled', verdict: null });
    expect(screen.queryByTestId('compare-verdict')).toBeNull();
    expect(screen.getByTestId('compare-cancelled')).toBeInTheDocument();
  });

  it('sends the digest and whether every file is hashed as chosen', async () => {
    render(<ComparePage />, { route: '/compare' });
    await choose('left', 'folder', '/x');
    await choose('right', 'folder', '/y');
    fireEvent.click(screen.getByTestId('compare-every-digest'));
    fireEvent.click(screen.getByTestId('compare-button'));
    expect(core.last('compare_paths').args).toMatchObject({
      everyDigest: true,
      algorithm: 'blake3',
    });
  });
});

describe('ComparePage with two folders', () => {
  it('lists each path once with its verdict, counts them and filters the differences', async () => {
    const call = await started('/home/ann/photos', '/backup/photos', 'folder');
    twoFolders(call);
    await core.answer(call, {
      status: 'completed',
      mode: 'folders',
      same: 1,
      different: 1,
      onlyLeft: 1,
      moved: 1,
      failed: 1,
      totalBytes: 20,
      elapsedMs: 4,
    });
    expect(statuses()).toEqual(['same', 'different', 'moved', 'moved', 'onlyLeft', 'failed']);
    for (const [id, text] of [
      ['compare-count-same', '1 same'],
      ['compare-count-different', '1 different'],
      ['compare-count-onlyLeft', '1 only left'],
      ['compare-count-moved', '1 moved'],
      ['compare-count-failed', '1 failed'],
    ]) {
      expect(screen.getByTestId(id as string)).toHaveTextContent(text as string);
    }
    expect(screen.queryByTestId('compare-count-onlyRight')).toBeNull();
    expect(screen.queryByTestId('compare-all-same')).toBeNull();
    const moved = within(rows()[3] as HTMLElement);
    expect(moved.getByTestId('compare-row-other')).toHaveTextContent('→ new/c.jpg');
    expect(moved.getByTestId('compare-row-verdict')).toHaveAttribute(
      'title',
      'Renamed or moved: on the right as new/c.jpg',
    );
    expect(within(rows()[5] as HTMLElement).getByTestId('compare-row-verdict')).toHaveAttribute(
      'title',
      'Right: Failed to open file: Permission denied (os error 13)',
    );
    fireEvent.click(screen.getByTestId('compare-differences-only'));
    expect(statuses()).toEqual(['different', 'moved', 'moved', 'onlyLeft', 'failed']);
    // Nothing was hashed that was found the same: no side has a whole checksum list.
    expect(screen.queryByTestId('compare-save-left-button')).toBeNull();
  });

  it('exports every row with its verdict, both sides and the other name of a move', async () => {
    const call = await started('/home/ann/photos', '/backup/photos', 'folder');
    twoFolders(call);
    await core.answer(call, { status: 'completed', mode: 'folders', totalBytes: 0, elapsedMs: 1 });
    fireEvent.click(screen.getByTestId('export-button'));
    const exported = core.last('export_comparison');
    expect(exported.args.format).toBe('csv');
    expect(exported.args.rows).toEqual([
      { path: 'a.jpg', verdict: 'same', leftSize: 3, rightSize: 3, algorithm: 'BLAKE3' },
      {
        path: 'b.jpg',
        verdict: 'different',
        leftSize: 3,
        rightSize: 4,
        algorithm: 'BLAKE3',
        leftHash: A,
        rightHash: B,
      },
      {
        path: 'new/c.jpg',
        verdict: 'moved',
        rightSize: 5,
        algorithm: 'BLAKE3',
        rightHash: A,
        otherPath: 'old/c.jpg',
      },
      {
        path: 'old/c.jpg',
        verdict: 'moved',
        leftSize: 5,
        algorithm: 'BLAKE3',
        leftHash: A,
        otherPath: 'new/c.jpg',
      },
      { path: 'only.txt', verdict: 'onlyLeft', leftSize: 1, algorithm: 'BLAKE3', leftHash: B },
      {
        path: 'locked',
        verdict: 'failed',
        side: 'right',
        leftSize: 2,
        rightSize: 2,
        algorithm: 'BLAKE3',
        reason: 'Failed to open file: Permission denied (os error 13)',
      },
    ]);
    await core.answer(exported, true);
  });

  it('saves either side as a checksum list once every file of it has its digest', async () => {
    const call = await started('/home/ann/photos', '/backup/photos', 'folder');
    core.send(call, 'onResult', {
      kind: 'listed',
      mode: 'folders',
      left: '/home/ann/photos',
      right: '/backup/photos',
      algorithms: ['BLAKE3'],
      offset: 0,
      entries: [
        { path: 'a.jpg', sides: 'both', leftSize: 3, rightSize: 3 },
        { path: 'b.jpg', sides: 'right', rightSize: 4 },
      ],
    });
    core.send(call, 'onResult', {
      kind: 'compared',
      rows: [
        { index: 0, verdict: 'same', algorithm: 'BLAKE3', leftDigest: A, rightDigest: A },
        { index: 1, verdict: 'onlyRight', algorithm: 'BLAKE3', rightDigest: B },
      ],
    });
    await core.answer(call, { status: 'completed', mode: 'folders', totalBytes: 0, elapsedMs: 1 });
    fireEvent.click(screen.getByTestId('compare-save-right-button'));
    fireEvent.click(await screen.findByTestId('compare-save-right-gnu'));
    expect(core.last('save_checksum_file').args).toMatchObject({
      format: 'gnu',
      algorithm: 'blake3',
      root: '/backup/photos',
      entries: [
        { path: 'a.jpg', hash: A },
        { path: 'b.jpg', hash: B },
      ],
    });
    expect(screen.getByTestId('compare-save-left-button')).toHaveTextContent(
      'Left side’s checksum list',
    );
    await core.answer(core.last('save_checksum_file'), { written: true, leftOut: ['b.jpg'] });
    expect(await screen.findByTestId('checksum-left-out')).toHaveTextContent(
      '1 files could not be written in this format',
    );
    expect(screen.getByTestId('checksum-left-out-name')).toHaveTextContent('b.jpg');
  });

  it('words the sides of a checksum list as named or not, and counts what a cancel left', async () => {
    const call = await started('/home/ann/photos', '/home/ann/SHA256SUMS');
    core.send(call, 'onResult', {
      kind: 'listed',
      mode: 'list',
      left: '/home/ann/photos',
      right: '/home/ann/SHA256SUMS',
      algorithms: ['SHA-256'],
      offset: 0,
      entries: [
        { path: 'extra.jpg', sides: 'left', leftSize: 3 },
        { path: 'gone.jpg', sides: 'right' },
        { path: 'later.jpg', sides: 'both', leftSize: 9 },
      ],
    });
    core.send(call, 'onResult', {
      kind: 'compared',
      rows: [
        { index: 0, verdict: 'onlyLeft', algorithm: 'SHA-256', leftDigest: A },
        { index: 1, verdict: 'onlyRight', algorithm: 'SHA-256', rightDigest: B },
      ],
    });
    await act(async () => {});
    await core.answer(call, { status: 'cancelled', mode: 'list', totalBytes: 3, elapsedMs: 1 });
    expect(screen.getByTestId('compare-count-onlyLeft')).toHaveTextContent('1 not in the list');
    expect(screen.getByTestId('compare-count-onlyRight')).toHaveTextContent('1 missing');
    expect(rows().map((row) => within(row).getByTestId('compare-row-verdict').textContent)).toEqual(
      ['Not in the list', 'Missing', 'Not compared'],
    );
    expect(screen.getByTestId('compare-partial')).toHaveTextContent(
      'Cancelled: 1 paths were not compared.',
    );
  });
});
