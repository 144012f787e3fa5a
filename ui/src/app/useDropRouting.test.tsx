import { beforeEach, describe, expect, it, vi } from 'vitest';
import { type FakeCore, installFakeCore } from '../../test-utils/fakeCore';
import { act, render, screen } from '../../test-utils/render';
import { FakeStorage } from '../../test-utils/storage';
import type { DragDropPayload } from '../bridge/commands';
import { listenDragDropEvents } from '../bridge/native';
import { Shell } from './App';

vi.mock('../bridge/native', () => ({
  invoke: vi.fn(),
  createChannel: vi.fn(),
  listenDragDropEvents: vi.fn(),
  osInfo: vi.fn(() => null),
}));

// The many-files page is fetched on first use; a busy machine takes a while.
const LAZY_PAGE = { timeout: 10_000 };

let core: FakeCore;
let handler: ((event: DragDropPayload) => void) | undefined;

beforeEach(() => {
  core = installFakeCore();
  handler = undefined;
  vi.mocked(listenDragDropEvents).mockImplementation((next) => {
    handler = next;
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
