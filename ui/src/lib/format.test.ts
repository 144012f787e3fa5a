import { describe, expect, it } from 'vitest';
import { formatBytes, formatCount, formatDuration, formatRate, formatRemaining } from './format';

describe('formatBytes', () => {
  it.each([
    [0, '0 B'],
    [-5, '0 B'],
    [Number.NaN, '0 B'],
    [Number.POSITIVE_INFINITY, '0 B'],
    [0.5, '0.50 B'],
    [0.999, '1 B'],
    [512, '512 B'],
    [1023, '1023 B'],
    [1023.4, '1023 B'],
    [1023.6, '1.00 KB'],
    [1024, '1.00 KB'],
    [1536, '1.50 KB'],
    [10239, '10.0 KB'],
    [102395, '100 KB'],
    [1048063, '1023 KB'],
    [1048064, '1.00 MB'],
    [5 * 1024 ** 3, '5.00 GB'],
    [1024 ** 4, '1.00 TB'],
    [1024 ** 5, '1024 TB'],
    [2 * 1024 ** 5, '2048 TB'],
  ])('%s bytes read %s', (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });
});

describe('formatDuration', () => {
  it.each([
    [Number.NaN, '0 ms'],
    [-1, '0 ms'],
    [0, '< 1 ms'],
    [0.4, '< 1 ms'],
    [1, '1 ms'],
    [999.4, '999 ms'],
    [999.5, '1.00 s'],
    [1234, '1.23 s'],
    [9996, '10.00 s'],
    [10000, '10.0 s'],
    [59940, '59.9 s'],
    [59960, '1m 0s'],
    [65000, '1m 5s'],
    [3600000, '60m 0s'],
  ])('%s ms read %s', (ms, text) => {
    expect(formatDuration(ms)).toBe(text);
  });
});

describe('formatRate', () => {
  it.each([
    [10485760, 2000, '5.00 MB/s'],
    [1024, 1000, '1.00 KB/s'],
    [1000, 0, null],
    [0, 1000, null],
    [1000, Number.NaN, null],
    [Number.POSITIVE_INFINITY, 1000, null],
  ])('%s bytes in %s ms give %s', (bytes, ms, text) => {
    expect(formatRate(bytes, ms)).toBe(text);
  });
});

describe('formatRemaining', () => {
  it.each([
    [Number.NaN, null],
    [Number.POSITIVE_INFINITY, null],
    [0, null],
    [-10, null],
    [200, '1 s'],
    [1000, '1 s'],
    [1001, '2 s'],
    [59000, '59 s'],
    [59001, '1m 0s'],
    [65000, '1m 5s'],
    [3600000, '60m 0s'],
  ])('%s ms to go read %s', (ms, text) => {
    expect(formatRemaining(ms)).toBe(text);
  });
});

describe('numbers in the page language', () => {
  it.each([
    ['de', 41_313_894, 2000, '39,4 MB', '1,50 s', '2.000'],
    ['fr', 41_313_894, 2000, '39,4 MB', '1,50 s', '2\u202f000'],
    ['ja', 41_313_894, 2000, '39.4 MB', '1.50 s', '2,000'],
    ['en', 1023, 1_234_567, '1023 B', '1.50 s', '1,234,567'],
  ])(
    '%s writes %d bytes, 1.5 s and %d files its own way',
    (locale, bytes, count, size, time, files) => {
      expect(formatBytes(bytes, locale)).toBe(size);
      expect(formatDuration(1500, locale)).toBe(time);
      expect(formatCount(count, locale)).toBe(files);
    },
  );

  it('writes a rate with the same marks as a size', () => {
    expect(formatRate(10 * 1024 * 1024, 4000, 'de')).toBe('2,50 MB/s');
  });
});
