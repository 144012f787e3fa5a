import { beforeEach, describe, expect, it } from 'vitest';
import { type FakeCore, installFakeCore } from '../../test-utils/fakeCore';
import { fireEvent, render, screen } from '../../test-utils/render';
import { FakeStorage } from '../../test-utils/storage';
import { FileHashPage } from './FileHashPage';

const FIND = 'find_published_digest';
const A = 'a'.repeat(64);
const B = 'b'.repeat(64);

let core: FakeCore;

beforeEach(() => {
  core = installFakeCore();
});

const found = (hash: string, source: string) => ({
  hash,
  candidates: ['SHA-256'],
  source,
  sourcePath: `/isos/${source}`,
  line: 3,
});

async function choose(path: string) {
  fireEvent.click(screen.getByTestId('select-file'));
  await core.answer(core.last('plugin:dialog|open'), path);
}

const compareInput = () => screen.queryByTestId('compare-input') as HTMLInputElement | null;

describe('the digest published next to a chosen file', () => {
  it('fills the compare field and says where the value came from', async () => {
    render(<FileHashPage />);
    await choose('/isos/x.iso');
    const asked = core.last(FIND);
    expect(asked.args).toEqual({ filePath: '/isos/x.iso' });
    await core.answer(asked, found(A, 'SHA256SUMS'));
    expect(screen.getByTestId('compare-checkbox')).toBeChecked();
    expect(compareInput()?.value).toBe(A);
    expect(screen.getByTestId('published-digest-source')).toHaveTextContent('from SHA256SUMS');

    // Another file replaces the value this page filled; nothing found leaves the old one unnamed.
    await choose('/isos/y.iso');
    await core.answer(core.last(FIND), found(B, 'y.iso.sha256'));
    expect(compareInput()?.value).toBe(B);
    expect(screen.getByTestId('published-digest-source')).toHaveTextContent('from y.iso.sha256');
    await choose('/isos/z.iso');
    await core.answer(core.last(FIND), null);
    expect(screen.queryByTestId('published-digest-source')).toBeNull();
  });

  it('names the list as the cause of a mismatch, not the algorithms switched off', async () => {
    render(<FileHashPage />);
    await choose('/isos/x.iso');
    await core.answer(core.last(FIND), found(A, 'SHA256SUMS'));
    fireEvent.click(screen.getByTestId('calculate-button'));
    await core.answer(core.last('calculate_file_hash'), {
      status: 'completed',
      hashes: [{ type: 'SHA-256', hash: B }],
      totalBytes: 1,
      elapsedMs: 1,
    });
    const verdict = screen.getByTestId('verdict');
    expect(verdict).toHaveAttribute('data-matched', 'false');
    expect(screen.getByTestId('verdict-cause')).toHaveTextContent(
      'SHA-256 differs from the one in SHA256SUMS: the file is damaged or is not the file the list names',
    );
    expect(verdict.textContent).not.toMatch(/Settings/);
  });

  it('keeps a value the user typed', async () => {
    render(<FileHashPage />);
    fireEvent.click(screen.getByTestId('compare-checkbox'));
    fireEvent.change(screen.getByTestId('compare-input'), { target: { value: B } });
    await choose('/isos/x.iso');
    await core.answer(core.last(FIND), found(A, 'SHA256SUMS'));
    expect(compareInput()?.value).toBe(B);
    expect(screen.queryByTestId('published-digest-source')).toBeNull();
  });

  it('does not look when the setting is off', async () => {
    render(<FileHashPage />, { storage: new FakeStorage({ findPublishedDigest: 'false' }) });
    await choose('/isos/x.iso');
    expect(core.count(FIND)).toBe(0);
    expect(compareInput()).toBeNull();
  });

  it('leaves the compare field alone when the core cannot answer', async () => {
    render(<FileHashPage />);
    await choose('/isos/x.iso');
    await core.fail(core.last(FIND), 'the core went away');
    expect(compareInput()).toBeNull();
    expect(screen.queryByText(/went away/)).toBeNull();
  });
});
