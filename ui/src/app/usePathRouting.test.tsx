import { useLocation } from 'react-router-dom';
import { beforeEach, describe, expect, it } from 'vitest';
import { type FakeCore, installFakeCore } from '../../test-utils/fakeCore';
import { type FakeBridge, nativeBridge } from '../../test-utils/nativeBridge';
import { act, render, screen } from '../../test-utils/render';
import { FakeStorage } from '../../test-utils/storage';
import type { PathKind } from '../bridge/filesCommands';
import { Shell } from './App';

// The many-files page is fetched on first use; a busy machine takes a while.
const LAZY_PAGE = { timeout: 10_000 };

let core: FakeCore;
let bridge: FakeBridge;

beforeEach(() => {
  core = installFakeCore();
  bridge = nativeBridge();
});

function Location() {
  return <span data-testid="location">{useLocation().pathname}</span>;
}

async function shell(route = '/settings', stored: Record<string, string> = {}) {
  render(
    <>
      <Shell />
      <Location />
    </>,
    { route, storage: new FakeStorage({ autoUpdate: 'false', ...stored }) },
  );
  await act(async () => {});
}

const drop = (paths: string[]) => bridge.emit('drag-drop', { type: 'drop', paths });

/** Paths a later launch handed over, with what the core found each to name. */
const opened = async (...paths: [string, PathKind][]) => {
  core.openedPaths.push({ paths: paths.map(([path, kind]) => ({ path, kind })) });
  await act(async () => bridge.emit('open-paths', { count: paths.length }));
};

const location = () => screen.getByTestId('location');

describe('a drop and an opened path take the same road', () => {
  const FILE = 'calculate_file_hash';
  const FILES = 'calculate_files_hash';
  const VERIFY = 'verify_checksum_list';
  // A dropped file is taken as a chosen one is: it waits for Calculate unless Settings say.
  const cases: [PathKind, string, string, string | null, string][] = [
    // kind, page, what shows the path there, the work a drop starts, the work an open starts
    ['folder', '/files', 'files-selection', FILES, FILES],
    ['checksumList', '/verify', 'verify-list-path', VERIFY, VERIFY],
    ['file', '/file', 'file-path', null, FILE],
    ['missing', '/file', 'file-path', null, FILE],
    ['unreadable', '/file', 'file-path', null, FILE],
    ['other', '/file', 'file-path', null, FILE],
  ];
  const shown = async (testId: string, path: string) => {
    const element = await screen.findByTestId(testId, {}, LAZY_PAGE);
    if (testId === 'file-path') expect(element).toHaveValue(path);
    else expect(element).toHaveTextContent(path);
  };
  const started = () => [FILE, FILES, VERIFY].filter((cmd) => core.count(cmd) > 0);

  it.each(cases)('%s dropped: the page %s, asked once', async (kind, page, testId, work) => {
    await shell('/text');
    drop(['/x/item']);
    const asked = core.last('classify_paths');
    expect(asked.args).toEqual({ paths: ['/x/item'] });
    await core.answer(asked, [kind]);
    await shown(testId, '/x/item');
    expect(location()).toHaveTextContent(page);
    expect(core.count('classify_paths')).toBe(1);
    expect(started()).toEqual(work === null ? [] : [work]);
  });

  it.each(cases)('%s opened: the page %s, not asked again', async (kind, page, testId, _, work) => {
    await shell('/text');
    await opened(['/x/item', kind]);
    await shown(testId, '/x/item');
    expect(location()).toHaveTextContent(page);
    expect(core.count('classify_paths')).toBe(0);
    expect(started()).toEqual([work]);
  });
});

describe('where paths go', () => {
  it('several dropped items: the many-files page at once, without asking, the run started', async () => {
    await shell('/');
    drop(['/x/a', '/x/b']);
    expect(await screen.findByTestId('files-selection', {}, LAZY_PAGE)).toHaveTextContent('/x/a');
    expect(screen.getByTestId('files-selection')).toHaveTextContent('/x/b');
    expect(core.count('classify_paths')).toBe(0);
    expect(core.last('calculate_files_hash').args.paths).toEqual(['/x/a', '/x/b']);
  });

  it('several opened items: the many-files page, whatever each is', async () => {
    await shell('/text');
    await opened(['/x/SHA256SUMS', 'checksumList'], ['/x/photos', 'folder']);
    expect(await screen.findByTestId('files-selection', {}, LAZY_PAGE)).toHaveTextContent(
      '/x/photos',
    );
    expect(core.last('calculate_files_hash').args.paths).toEqual(['/x/SHA256SUMS', '/x/photos']);
  });

  it('a dropped file is calculated at once when Settings say so', async () => {
    await shell('/about', { autoCalculate: 'true' });
    drop(['/x/a.iso']);
    await core.answer(core.last('classify_paths'), ['file']);
    expect(core.last('calculate_file_hash').args.filePath).toBe('/x/a.iso');
    expect(location()).toHaveTextContent('/file');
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

  it("an open after a drop wins over the drop's slower answer", async () => {
    await shell();
    drop(['/x/dropped']);
    const asked = core.last('classify_paths');
    await opened(['/x/opened', 'file']);
    await core.answer(asked, ['folder']);
    expect(await screen.findByTestId('file-path', {}, LAZY_PAGE)).toHaveValue('/x/opened');
    expect(core.count('calculate_files_hash')).toBe(0);
    expect(core.last('calculate_file_hash').args.filePath).toBe('/x/opened');
  });
});

describe('paths the program was asked to open', () => {
  it('taken once the page listens: one file is chosen and its calculation starts', async () => {
    core.openedPaths.push({ paths: [{ path: '/x/a.iso', kind: 'file' }] });
    await shell();
    expect(await screen.findByTestId('file-path', {}, LAZY_PAGE)).toHaveValue('/x/a.iso');
    expect(core.last('calculate_file_hash').args.filePath).toBe('/x/a.iso');
  });

  it('a new file abandons the running calculation, as a new choice does', async () => {
    await shell();
    await opened(['/x/first', 'file']);
    const first = core.last('calculate_file_hash');
    await opened(['/x/second', 'file']);
    expect(core.cancels).toContainEqual(['cancel_file_hash', first.args.calcId]);
    expect(core.last('calculate_file_hash').args.filePath).toBe('/x/second');
    expect(await screen.findByTestId('file-path', {}, LAZY_PAGE)).toHaveValue('/x/second');
  });

  it('takes one at a time, so a slower answer for an older launch never wins', async () => {
    const takes: ((answer: unknown) => void)[] = [];
    const answerAtOnce = bridge.invoke.getMockImplementation();
    bridge.invoke.mockImplementation((cmd, args) =>
      cmd === 'take_opened_paths'
        ? new Promise((resolve) => takes.push(resolve))
        : (answerAtOnce?.(cmd, args) ?? Promise.resolve(null)),
    );
    await shell();
    expect(takes).toHaveLength(1);
    bridge.emit('open-paths', { count: 1 });
    await act(async () => {});
    expect(takes).toHaveLength(1);
    await act(async () => takes[0]?.({ paths: [{ path: '/x/older', kind: 'file' }] }));
    expect(takes).toHaveLength(2);
    await act(async () => takes[1]?.({ paths: [{ path: '/x/newer', kind: 'file' }] }));
    expect(await screen.findByTestId('file-path', {}, LAZY_PAGE)).toHaveValue('/x/newer');
    expect(core.last('calculate_file_hash').args.filePath).toBe('/x/newer');
  });
});

describe('paths to compare', () => {
  it('two paths asked to be compared: the Compare page, both sides, the comparison started', async () => {
    await shell('/text');
    core.openedPaths.push({
      paths: [
        { path: '/x/photos', kind: 'folder' },
        { path: '/backup/photos', kind: 'folder' },
      ],
      compare: true,
    });
    await act(async () => bridge.emit('open-paths', { count: 2 }));
    expect(await screen.findByTestId('compare-left-path', {}, LAZY_PAGE)).toHaveTextContent(
      '/x/photos',
    );
    expect(screen.getByTestId('compare-right-path')).toHaveTextContent('/backup/photos');
    expect(location()).toHaveTextContent('/compare');
    expect(core.last('compare_paths').args).toMatchObject({
      left: '/x/photos',
      right: '/backup/photos',
    });
    expect(core.count('classify_paths')).toBe(0);
    expect(core.count('calculate_files_hash')).toBe(0);
  });

  it('two paths dropped on the Compare page are compared, without asking what they are', async () => {
    await shell('/compare');
    drop(['/x/a.iso', '/y/a.iso']);
    await act(async () => {});
    expect(core.last('compare_paths').args).toMatchObject({ left: '/x/a.iso', right: '/y/a.iso' });
    expect(core.count('classify_paths')).toBe(0);
    expect(core.count('calculate_files_hash')).toBe(0);
  });

  it('one path dropped there takes the empty side, and the comparison starts with both', async () => {
    await shell('/compare');
    drop(['/x/a.iso']);
    expect(await screen.findByTestId('compare-left-path', {}, LAZY_PAGE)).toHaveTextContent(
      '/x/a.iso',
    );
    expect(core.count('compare_paths')).toBe(0);
    drop(['/y/a.iso']);
    await act(async () => {});
    expect(core.last('compare_paths').args).toMatchObject({ left: '/x/a.iso', right: '/y/a.iso' });
    drop(['/z/a.iso']);
    await act(async () => {});
    expect(core.last('compare_paths').args).toMatchObject({ left: '/x/a.iso', right: '/z/a.iso' });
  });
});
