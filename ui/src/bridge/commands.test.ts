import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { type FakeBridge, nativeBridge, removeNativeBridge } from '../../test-utils/nativeBridge';
import { DEFAULT_ALGORITHM_SELECTION } from '../lib/algorithms';
import {
  calculateFileHash,
  cancelFileHash,
  cancelTextHash,
  detectFlatpak,
  errorText,
  exportDateStamp,
  exportHashes,
  getArch,
  getPlatform,
  type HashProgress,
  selectFile,
} from './commands';
import { exportFileHashes } from './filesCommands';
import { exportVerifyReport } from './verifyCommands';

let invokeMock: FakeBridge['invoke'];
const results = [{ type: 'CRC32', hash: 'cbf43926' }];

beforeEach(() => {
  invokeMock = nativeBridge().invoke;
  invokeMock.mockResolvedValue(null);
});

afterEach(() => {
  vi.useRealTimers();
});

describe('exportHashes', () => {
  it.each(['pdf', 'CSV', ''])('rejects the format %j without calling the core', async (format) => {
    await expect(exportHashes(format, results)).rejects.toThrow(
      `Unsupported export format: ${format}`,
    );
    expect(invokeMock).not.toHaveBeenCalled();
  });

  it('proposes a file name with the local date and answers whether a file was written', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 2, 7, 23, 59, 30));
    invokeMock.mockResolvedValueOnce(true).mockResolvedValueOnce(false);
    await expect(exportHashes('csv', results)).resolves.toBe(true);
    await expect(exportHashes('txt', results)).resolves.toBe(false);
    expect(invokeMock).toHaveBeenNthCalledWith(1, 'export_hashes', {
      format: 'csv',
      defaultFileName: 'Tarnvell-Export-2026-03-07.csv',
      hashes: results,
    });
    expect(invokeMock.mock.calls[1]?.[1]).toMatchObject({
      defaultFileName: 'Tarnvell-Export-2026-03-07.txt',
    });
  });

  it('passes the core failure on', async () => {
    invokeMock.mockRejectedValue(new Error('Failed to write export file: Permission denied'));
    await expect(exportHashes('json', results)).rejects.toThrow('Failed to write export file');
  });
});

describe('the export wrappers of the tables', () => {
  const FILE = { path: 'a.iso', size: 3, status: 'hashed' as const, hashes: results };
  const REPORT = {
    line: 2,
    path: 'a.iso',
    algorithm: 'SHA-256',
    verdict: 'mismatch' as const,
    expected: 'AB',
    actual: 'CD',
  };

  it.each([
    ['export_file_hashes', 'Files', 'files', (f: string) => exportFileHashes(f, [FILE]), [FILE]],
    [
      'export_verify_report',
      'Verify',
      'rows',
      (f: string) => exportVerifyReport(f, [REPORT]),
      [REPORT],
    ],
  ])(
    '%s proposes Tarnvell-%s-<date> and passes the rows as %s',
    async (command, name, key, run, rows) => {
      vi.useFakeTimers({ toFake: ['Date'] });
      vi.setSystemTime(new Date(2026, 2, 7, 12));
      invokeMock.mockResolvedValueOnce(true).mockResolvedValueOnce('yes');
      await expect(run('html')).resolves.toBe(true);
      await expect(run('csv')).resolves.toBe(false);
      expect(invokeMock).toHaveBeenNthCalledWith(1, command, {
        format: 'html',
        defaultFileName: `Tarnvell-${name}-2026-03-07.html`,
        [key]: rows,
      });
      await expect(run('xml')).rejects.toThrow('Unsupported export format: xml');
      expect(invokeMock).toHaveBeenCalledTimes(2);
    },
  );
});

describe('exportDateStamp', () => {
  it.each([
    [new Date(2026, 0, 1), '2026-01-01'],
    [new Date(2025, 11, 31, 23, 59), '2025-12-31'],
    [new Date(999, 8, 9), '999-09-09'],
  ])('%s', (date, expected) => {
    expect(exportDateStamp(date)).toBe(expected);
  });
});

describe('command wrappers', () => {
  it('sends a file calculation with a progress channel and passes messages on', async () => {
    const onProgress = vi.fn<(message: HashProgress) => void>();
    await calculateFileHash('/tmp/a.iso', DEFAULT_ALGORITHM_SELECTION, onProgress, 42);
    expect(invokeMock).toHaveBeenCalledWith('calculate_file_hash', {
      filePath: '/tmp/a.iso',
      options: DEFAULT_ALGORITHM_SELECTION,
      calcId: 42,
      onProgress: expect.objectContaining({ id: expect.any(Number) }),
    });
    const channel = invokeMock.mock.calls[0]?.[1]?.onProgress;
    nativeBridge().deliver(channel, { bytesProcessed: 1, totalBytes: 2, percentage: 50 });
    expect(onProgress).toHaveBeenCalledWith({ bytesProcessed: 1, totalBytes: 2, percentage: 50 });
  });

  it('rejects a file calculation when no channel can be made', async () => {
    removeNativeBridge();
    await expect(calculateFileHash('/a', DEFAULT_ALGORITHM_SELECTION, () => {}, 1)).rejects.toThrow(
      'The native bridge is not available',
    );
  });

  it('sends null as the id of a cancel without one', async () => {
    await cancelFileHash();
    await cancelTextHash(9);
    expect(invokeMock.mock.calls).toEqual([
      ['cancel_file_hash', { calcId: null }],
      ['cancel_text_hash', { calcId: 9 }],
    ]);
  });

  it.each([
    ['true', () => invokeMock.mockResolvedValue(true), true],
    ['false', () => invokeMock.mockResolvedValue(false), false],
    ['a failure', () => invokeMock.mockRejectedValue(new Error('x')), false],
  ])('detectFlatpak answers %s', async (_name, arrange, expected) => {
    arrange();
    await expect(detectFlatpak()).resolves.toBe(expected);
  });

  it.each([
    ['/home/me/a.txt', '/home/me/a.txt'],
    [null, null],
    [['/a', '/b'], null],
  ])('selectFile turns %j into %j', async (answer, expected) => {
    invokeMock.mockResolvedValue(answer);
    await expect(selectFile()).resolves.toBe(expected);
    expect(invokeMock).toHaveBeenCalledWith('plugin:dialog|open', {
      multiple: false,
      directory: false,
    });
  });

  it('reads platform and architecture from the injected information', () => {
    expect(getPlatform()).toBe('unknown');
    nativeBridge().os = {
      platform: 'linux',
      arch: 'aarch64',
      family: 'unix',
      version: '',
      type: 'Linux',
      exeExtension: '',
      eol: '\n',
    };
    expect([getPlatform(), getArch()]).toEqual(['linux', 'aarch64']);
  });

  it.each([
    [new Error('No such file or directory (os error 2)'), 'No such file or directory (os error 2)'],
    ['Failed to acquire cancellation lock', 'Failed to acquire cancellation lock'],
    [42, '42'],
  ])('errorText of %j', (reason, expected) => {
    expect(errorText(reason)).toBe(expected);
  });
});
