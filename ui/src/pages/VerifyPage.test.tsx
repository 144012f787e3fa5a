import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { type FakeCore, installFakeCore } from '../../test-utils/fakeCore';
import { fireEvent, render, screen, waitFor, within } from '../../test-utils/render';
import { FakeStorage } from '../../test-utils/storage';
import { VerifyPage } from './VerifyPage';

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

const entry = (line: number, path: string) => ({
  line,
  path,
  expected: A,
  format: 'gnu',
  source: 'length',
  candidates: ['SHA-256', 'BLAKE3', 'SHA3-256', 'BLAKE2s-256'],
});

async function opened() {
  render(<VerifyPage />, { route: '/verify' });
  expect(screen.getByTestId('verify-list-path')).toHaveTextContent('No checksum list opened');
  fireEvent.click(screen.getByTestId('choose-checksum-list'));
  const dialog = core.last('plugin:dialog|open');
  expect(dialog.args).toEqual({ multiple: false, directory: false });
  await core.answer(dialog, '/isos/CHECKSUMS');
  const call = core.last('verify_checksum_list');
  expect(call.args).toMatchObject({ listPath: '/isos/CHECKSUMS' });
  core.send(call, 'onResult', {
    kind: 'listed',
    list: '/isos/CHECKSUMS',
    folder: '/isos',
    offset: 0,
    entries: [
      { ...entry(1, 'good.iso'), lenient: true },
      entry(2, 'bad.iso'),
      entry(3, 'gone.iso'),
    ],
    unreadable: [{ line: 4, reason: 'Not a checksum line' }],
  });
  core.send(call, 'onResult', {
    kind: 'verdicts',
    rows: [
      {
        index: 2,
        verdict: 'missing',
        algorithm: 'SHA-256',
        reason: 'No such file or directory (os error 2)',
      },
      { index: 0, verdict: 'ok', algorithm: 'BLAKE3', actual: A },
      { index: 1, verdict: 'mismatch', algorithm: 'BLAKE3', actual: B },
    ],
  });
  return call;
}

const rows = () => screen.getAllByTestId('file-row');

describe('VerifyPage', () => {
  it('opens a list, shows each verdict, the counts, the choice and the unreadable lines', async () => {
    const call = await opened();
    expect(screen.getByTestId('verify-list-path')).toHaveTextContent('/isos/CHECKSUMS');
    expect(screen.getByTestId('files-progress')).toBeInTheDocument();
    await core.answer(call, {
      status: 'completed',
      ok: 1,
      mismatch: 1,
      missing: 1,
      totalBytes: 10,
      elapsedMs: 5,
      choices: [
        {
          candidates: ['SHA-256', 'BLAKE3', 'SHA3-256', 'BLAKE2s-256'],
          chosen: 'BLAKE3',
          why: 'matched',
          line: 1,
          path: 'good.iso',
        },
      ],
    });
    expect(screen.queryByTestId('files-progress')).toBeNull();
    expect(rows().map((row) => row.getAttribute('data-status'))).toEqual([
      'ok',
      'mismatch',
      'missing',
    ]);
    const mismatched = within(rows()[1] as HTMLElement).getByTestId('verify-row-digest');
    expect(mismatched).toHaveAttribute('title', `Expected: ${A}\nComputed: ${B}`);
    expect(within(mismatched).getByTestId('verify-row-expected')).toHaveTextContent(A);
    expect(within(mismatched).getByTestId('verify-row-actual')).toHaveTextContent(B);
    expect(screen.getByTestId('verify-mismatch')).toHaveTextContent(
      '1 file does not match its digest: bad.iso',
    );
    expect(screen.getByTestId('verify-not-checked')).toHaveTextContent(
      '1 listed file could not be checked: gone.iso',
    );
    // The reason in plain words first, the system's own below it.
    const gone = within(rows()[2] as HTMLElement).getByTestId('verify-row-reason');
    expect(within(gone).getByTestId('plain-reason-explanation')).toHaveTextContent(
      /^The file or folder does not exist\./,
    );
    expect(within(gone).getByTestId('plain-reason-detail')).toHaveTextContent(
      'No such file or directory (os error 2)',
    );
    expect(screen.getByTestId('verify-count-ok')).toHaveTextContent('1 OK');
    expect(screen.getByTestId('verify-count-mismatch')).toHaveTextContent('1 mismatched');
    expect(screen.getByTestId('verify-count-missing')).toHaveTextContent('1 missing');
    expect(screen.queryByTestId('verify-count-unreadable')).toBeNull();
    expect(screen.getByTestId('verify-count-unreadable-lines')).toHaveTextContent(
      '1 unreadable lines',
    );
    expect(screen.getByTestId('verify-unreadable-lines')).toHaveTextContent(
      'Line 4: Not a checksum line',
    );
    expect(screen.getByTestId('verify-choice')).toHaveTextContent(
      'BLAKE3 was chosen for digests that fit SHA-256, BLAKE3, SHA3-256, BLAKE2s-256: it matched good.iso (line 1).',
    );
    expect(screen.queryByTestId('verify-all-good')).toBeNull();
    expect(screen.getByTestId('verify-lenient')).toHaveTextContent(
      '1 lines are written in a form some checksum tools refuse',
    );
  });

  it('filters the problems and exports the report', async () => {
    const call = await opened();
    await core.answer(call, { status: 'completed', choices: [] });
    fireEvent.click(within(screen.getByTestId('verify-view')).getByText('Problems only'));
    expect(rows().map((row) => row.getAttribute('data-status'))).toEqual(['mismatch', 'missing']);

    fireEvent.click(screen.getByTestId('export-button'));
    const exported = core.last('export_verify_report');
    expect(exported.args.format).toBe('csv');
    expect(exported.args.defaultFileName).toMatch(/^Tarnvell-Verify-\d{4}-\d\d-\d\d\.csv$/);
    expect(exported.args.rows).toEqual([
      { line: 1, path: 'good.iso', algorithm: 'BLAKE3', verdict: 'ok', expected: A, actual: A },
      {
        line: 2,
        path: 'bad.iso',
        algorithm: 'BLAKE3',
        verdict: 'mismatch',
        expected: A,
        actual: B,
      },
      {
        line: 3,
        path: 'gone.iso',
        algorithm: 'SHA-256',
        verdict: 'missing',
        expected: A,
        reason: 'No such file or directory (os error 2)',
      },
    ]);
  });

  it('exports the report in the letter case shown, and what a cancel left as not checked', async () => {
    render(<VerifyPage />, {
      route: '/verify',
      storage: new FakeStorage({ uppercaseHashes: 'true' }),
    });
    fireEvent.click(screen.getByTestId('choose-checksum-list'));
    await core.answer(core.last('plugin:dialog|open'), '/isos/CHECKSUMS');
    const call = core.last('verify_checksum_list');
    core.send(call, 'onResult', {
      kind: 'listed',
      list: '/isos/CHECKSUMS',
      folder: '/isos',
      offset: 0,
      entries: [entry(1, 'good.iso'), entry(2, 'later.iso')],
      unreadable: [],
    });
    core.send(call, 'onResult', {
      kind: 'verdicts',
      rows: [{ index: 0, verdict: 'ok', algorithm: 'SHA-256', actual: A }],
    });
    await core.answer(call, { status: 'cancelled', choices: [] });
    fireEvent.click(screen.getByTestId('export-menu-toggle'));
    fireEvent.click(await screen.findByTestId('export-format-json'));
    const exported = core.last('export_verify_report');
    expect(exported.args.format).toBe('json');
    expect(exported.args.rows).toEqual([
      {
        line: 1,
        path: 'good.iso',
        algorithm: 'SHA-256',
        verdict: 'ok',
        expected: A.toUpperCase(),
        actual: A.toUpperCase(),
      },
      {
        line: 2,
        path: 'later.iso',
        algorithm: 'SHA-256',
        verdict: 'notChecked',
        expected: A.toUpperCase(),
      },
    ]);
    await core.answer(exported, true);
    expect(screen.getByTestId('export-button')).toHaveAttribute('data-exported', 'true');
  });

  it('cancels: the rest is not checked, and Verify again runs the list anew', async () => {
    const call = await opened();
    fireEvent.click(screen.getByTestId('files-cancel-button'));
    expect(core.cancels).toEqual([['cancel_verify', call.args.calcId]]);
    await core.answer(call, { status: 'cancelled', choices: [] });
    expect(screen.getByTestId('verify-partial')).toBeInTheDocument();

    fireEvent.click(screen.getByTestId('verify-again-button'));
    expect(core.count('verify_checksum_list')).toBe(2);
    expect(screen.queryAllByTestId('file-row')).toHaveLength(0);
  });

  it('names an algorithm Tarnvell does not compute, counts it and keeps it among the problems', async () => {
    render(<VerifyPage />, { route: '/verify' });
    fireEvent.click(screen.getByTestId('choose-checksum-list'));
    await core.answer(core.last('plugin:dialog|open'), '/isos/files.xxh64');
    const call = core.last('verify_checksum_list');
    core.send(call, 'onResult', {
      kind: 'listed',
      list: '/isos/files.xxh64',
      folder: '/isos',
      offset: 0,
      entries: [
        { ...entry(1, 'a.iso'), candidates: [], source: 'name', unsupported: 'xxh64' },
        { ...entry(2, 'b.iso'), candidates: ['SHA-256'], source: 'tag' },
      ],
      unreadable: [],
    });
    core.send(call, 'onResult', {
      kind: 'verdicts',
      rows: [
        { index: 0, verdict: 'unsupported', algorithm: 'xxh64' },
        { index: 1, verdict: 'ok', algorithm: 'SHA-256', actual: A },
      ],
    });
    await core.answer(call, { status: 'completed', ok: 1, unsupported: 1, choices: [] });
    const verdict = within(rows()[0] as HTMLElement).getByTestId('verify-row-verdict');
    expect(verdict).toHaveTextContent('Unsupported algorithm');
    expect(verdict).toHaveAttribute(
      'title',
      'Tarnvell does not compute xxh64, so this file cannot be checked.',
    );
    expect(within(rows()[0] as HTMLElement).getByText('xxh64')).toBeInTheDocument();
    expect(screen.getByTestId('verify-count-unsupported')).toHaveTextContent(
      '1 with an unsupported algorithm',
    );
    expect(screen.queryByTestId('verify-all-good')).toBeNull();
    fireEvent.click(within(screen.getByTestId('verify-view')).getByText('Problems only'));
    expect(rows().map((row) => row.getAttribute('data-status'))).toEqual(['unsupported']);

    fireEvent.click(screen.getByTestId('export-button'));
    expect(core.last('export_verify_report').args.rows).toEqual([
      { line: 1, path: 'a.iso', algorithm: 'xxh64', verdict: 'unsupported', expected: A },
      { line: 2, path: 'b.iso', algorithm: 'SHA-256', verdict: 'ok', expected: A, actual: A },
    ]);
  });

  it('says in its own words why a list written by cksum is refused', async () => {
    render(<VerifyPage />, { route: '/verify', storage: new FakeStorage({ locale: 'de' }) });
    fireEvent.click(screen.getByTestId('choose-checksum-list'));
    await core.answer(core.last('plugin:dialog|open'), '/isos/CHECKSUMS');
    const call = core.last('verify_checksum_list');
    core.send(call, 'onResult', {
      kind: 'listed',
      list: '/isos/CHECKSUMS',
      folder: '/isos',
      offset: 0,
      entries: [],
      unreadable: [],
    });
    await core.answer(call, {
      status: 'completed',
      entries: 0,
      choices: [],
      refusal: { id: 'cksum', reason: 'The list holds decimal CRCs and sizes' },
    });
    const refused = screen.getByTestId('verify-refused');
    expect(refused).toHaveAttribute('data-refusal', 'cksum');
    // The German table loads on its own time.
    await waitFor(() =>
      expect(refused).toHaveTextContent(/^Diese Liste wurde von cksum oder sum geschrieben/),
    );
    expect(screen.queryByTestId('verify-all-good')).toBeNull();
    expect(screen.queryAllByTestId('file-row')).toHaveLength(0);
  });

  it('checks only the files that are here when most of the list was not downloaded', async () => {
    render(<VerifyPage />, { route: '/verify' });
    fireEvent.click(screen.getByTestId('choose-checksum-list'));
    await core.answer(core.last('plugin:dialog|open'), '/isos/SHA256SUMS');
    const call = core.last('verify_checksum_list');
    core.send(call, 'onResult', {
      kind: 'listed',
      list: '/isos/SHA256SUMS',
      folder: '/isos',
      offset: 0,
      entries: ['installer.iso', 'netinst.iso', 'dvd-1.iso', 'dvd-2.iso'].map((name, i) =>
        entry(i + 1, name),
      ),
      unreadable: [],
    });
    const gone = 'No such file or directory (os error 2)';
    core.send(call, 'onResult', {
      kind: 'verdicts',
      rows: [
        { index: 0, verdict: 'ok', algorithm: 'SHA-256', actual: A },
        ...[1, 2, 3].map((index) => ({
          index,
          verdict: 'missing',
          algorithm: 'SHA-256',
          reason: gone,
        })),
      ],
    });
    await core.answer(call, { status: 'completed', choices: [] });
    expect(screen.getByTestId('verify-only-here')).toBeChecked();
    expect(screen.getByTestId('verify-all-good')).toHaveTextContent(
      'installer.iso OK (3 files of the list are not here)',
    );
    expect(rows().map((row) => row.getAttribute('data-status'))).toEqual(['ok']);
    expect(screen.queryByTestId('verify-not-checked')).toBeNull();

    fireEvent.click(screen.getByTestId('verify-only-here'));
    expect(screen.getByTestId('verify-only-here')).not.toBeChecked();
    expect(rows()).toHaveLength(4);
    expect(screen.queryByTestId('verify-all-good')).toBeNull();
    expect(screen.getByTestId('verify-not-checked')).toHaveTextContent(
      '3 listed files could not be checked: netinst.iso, dvd-1.iso, dvd-2.iso',
    );
  });

  it('says a file with no checksum line is not a list instead of listing its lines', async () => {
    render(<VerifyPage />, { route: '/verify' });
    fireEvent.click(screen.getByTestId('choose-checksum-list'));
    await core.answer(core.last('plugin:dialog|open'), '/isos/photo.jpg');
    const call = core.last('verify_checksum_list');
    core.send(call, 'onResult', {
      kind: 'listed',
      list: '/isos/photo.jpg',
      folder: '/isos',
      offset: 0,
      entries: [],
      unreadable: Array.from({ length: 3000 }, (_, i) => ({
        line: i + 1,
        reason: 'Not a checksum line',
      })),
    });
    await core.answer(call, { status: 'completed', entries: 0, choices: [] });
    expect(screen.getByTestId('verify-not-a-list')).toHaveTextContent(
      'This is not a checksum list: no line of it names a file and a digest',
    );
    expect(screen.queryByTestId('verify-unreadable-lines')).toBeNull();
    expect(screen.queryByTestId('verify-count-unreadable-lines')).toBeNull();
  });

  it('shows a list the core cannot read in the error dialog', async () => {
    render(<VerifyPage />, { route: '/verify' });
    fireEvent.click(screen.getByTestId('choose-checksum-list'));
    await core.answer(core.last('plugin:dialog|open'), '/isos/SHA256SUMS');
    await core.fail(
      core.last('verify_checksum_list'),
      'Cannot read the checksum list: Permission denied (os error 13)',
    );
    expect(await screen.findByText(/Permission denied/)).toBeInTheDocument();
  });
});
