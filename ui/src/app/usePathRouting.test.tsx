import { beforeEach, describe, expect, it, vi } from 'vitest';
import { type FakeCore, installFakeCore } from '../../test-utils/fakeCore';
import { act, render, screen } from '../../test-utils/render';
import { FakeStorage } from '../../test-utils/storage';
import type { DragDropPayload } from '../bridge/commands';
import { listenDragDropEvents, listenOpenPathsEvents } from '../bridge/native';
import { Shell } from './App';

vi.mock('../bridge/native', () => ({
  invoke: vi.fn(),
  createChannel: vi.fn(),
  listenDragDropEvents: vi.fn(),
  listenOpenPathsEvents: vi.fn(),
  osInfo: vi.fn(() => null),
  appConfig: vi.fn(() => ({ updateEndpoint: '', websiteUrl: '', licenseUrl: '' })),
}));

// The many-files page is fetched on first use; a busy machine takes a while.
const LAZY_PAGE = { timeout: 10_000 };

let core: FakeCore;
let handler: ((event: DragDropPayload) => void) | undefined;
let pathsWait: (() => void) | undefined;

beforeEach(() => {
  core = installFakeCore();
  handler = undefined;
  pathsWait = undefined;
  vi.mocked(listenDragDropEvents).mockImplementation((next) => {
    handler = next;
    return () => {};
  });
  vi.mocked(listenOpenPathsEvents).mockImplementation((next) => {
    pathsWait = next;
    return () => {};
  });
});

async function shell(route = '/settings') {
  render(<Shell />, { route, storage: new FakeStorage({ autoUpdate: 'false' }) });
  await act(async () => {});
}

const drop = (paths: string[]) => act(() => handler?.({ type: 'drop', paths }));

describe('where a drop goes', () => {
  it('one regular file: the File page, as always', async () => {
    await shell();
    drop(['/x/a.iso']);
    const asked = core.last('classify_paths');
    expect(asked.args).toEqual({ paths: ['/x/a.iso'] });
    await core.answer(asked, ['file']);
    await core.answer(core.last('is_checksum_list'), false);
    expect(await screen.findByTestId('file-path', {}, LAZY_PAGE)).toHaveValue('/x/a.iso');
  });

  it('one file that reads as a checksum list: the Verify page, checking it at once', async () => {
    await shell();
    drop(['/x/SHA256SUMS']);
    await core.answer(core.last('classify_paths'), ['file']);
    const asked = core.last('is_checksum_list');
    expect(asked.args).toEqual({ path: '/x/SHA256SUMS' });
    await core.answer(asked, true);
    expect(await screen.findByTestId('verify-list-path', {}, LAZY_PAGE)).toHaveTextContent(
      '/x/SHA256SUMS',
    );
    expect(core.last('verify_checksum_list').args).toMatchObject({ listPath: '/x/SHA256SUMS' });
    expect(screen.getByTestId('nav-verify')).toHaveAttribute('data-active', 'true');
  });

  it('one folder: the many-files page, with the folder chosen', async () => {
    await shell();
    drop(['/x/photos']);
    await core.answer(core.last('classify_paths'), ['folder']);
    expect(await screen.findByTestId('files-selection', {}, LAZY_PAGE)).toHaveTextContent(
      '/x/photos',
    );
    expect(screen.getByTestId('nav-files')).toHaveAttribute('data-active', 'true');
  });

  it('several items: the many-files page at once, without asking', async () => {
    await shell('/');
    drop(['/x/a', '/x/b']);
    expect(await screen.findByTestId('files-selection', {}, LAZY_PAGE)).toHaveTextContent('/x/a');
    expect(screen.getByTestId('files-selection')).toHaveTextContent('/x/b');
    expect(core.count('classify_paths')).toBe(0);
  });

  it('a path the core cannot describe goes to the File page; the newest drop wins', async () => {
    await shell();
    drop(['/x/first']);
    const first = core.last('classify_paths');
    drop(['/x/second']);
    const second = core.last('classify_paths');
    await core.fail(second, 'the core went away');
    await core.answer(first, ['folder']);
    expect(await screen.findByTestId('file-path', {}, LAZY_PAGE)).toHaveValue('/x/second');
    expect(screen.getByTestId('nav-file')).toHaveAttribute('data-active', 'true');
  });
});

describe('paths the program was asked to open', () => {
  const opened = async (paths: string[]) => {
    core.openedPaths.push({ paths });
    await act(async () => pathsWait?.());
  };

  it('taken once the page listens: one file is chosen and its calculation starts', async () => {
    core.openedPaths.push({ paths: ['/x/a.iso'] });
    await shell();
    await core.answer(core.last('classify_paths'), ['file']);
    await core.answer(core.last('is_checksum_list'), false);
    expect(await screen.findByTestId('file-path', {}, LAZY_PAGE)).toHaveValue('/x/a.iso');
    expect(core.last('calculate_file_hash').args.filePath).toBe('/x/a.iso');
  });

  it('a folder from a later launch: the many-files page, its run started', async () => {
    await shell('/text');
    await opened(['/x/photos']);
    await core.answer(core.last('classify_paths'), ['folder']);
    expect(await screen.findByTestId('files-selection', {}, LAZY_PAGE)).toHaveTextContent(
      '/x/photos',
    );
    expect(core.last('calculate_files_hash').args.paths).toEqual(['/x/photos']);
  });

  it('a checksum list from a later launch: the Verify page, checking it', async () => {
    await shell('/text');
    await opened(['/x/SHA256SUMS']);
    await core.answer(core.last('classify_paths'), ['file']);
    await core.answer(core.last('is_checksum_list'), true);
    expect(await screen.findByTestId('verify-list-path', {}, LAZY_PAGE)).toHaveTextContent(
      '/x/SHA256SUMS',
    );
    expect(core.last('verify_checksum_list').args).toMatchObject({ listPath: '/x/SHA256SUMS' });
  });

  it('a new file abandons the running calculation, as a new choice does', async () => {
    await shell();
    await opened(['/x/first']);
    await core.answer(core.last('classify_paths'), ['file']);
    await core.answer(core.last('is_checksum_list'), false);
    const first = core.last('calculate_file_hash');
    await opened(['/x/second']);
    await core.answer(core.last('classify_paths'), ['file']);
    await core.answer(core.last('is_checksum_list'), false);
    expect(core.cancels).toContainEqual(['cancel_file_hash', first.args.calcId]);
    expect(core.last('calculate_file_hash').args.filePath).toBe('/x/second');
    expect(await screen.findByTestId('file-path', {}, LAZY_PAGE)).toHaveValue('/x/second');
  });

  it("a drop after an open wins over the open's slower answer", async () => {
    await shell();
    await opened(['/x/opened']);
    const open = core.last('classify_paths');
    drop(['/x/a', '/x/b']);
    await core.answer(open, ['file']);
    expect(await screen.findByTestId('files-selection', {}, LAZY_PAGE)).toHaveTextContent('/x/a');
    expect(core.count('calculate_file_hash')).toBe(0);
    expect(core.count('calculate_files_hash')).toBe(0);
  });
});
