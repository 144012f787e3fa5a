import { describe, expect, it } from 'vitest';
import { normalizeFileResult, normalizeTextResult } from './results';

const hashes = [{ type: 'MD5', hash: 'd41d8cd98f00b204e9800998ecf8427e' }];

describe('normalizeFileResult', () => {
  it.each([
    ['cancelled', { status: 'cancelled' }, { cancelled: true, hashes: null, stats: null }],
    [
      'completed',
      { status: 'completed', hashes, totalBytes: 0, elapsedMs: 3 },
      { cancelled: false, hashes, stats: { totalBytes: 0, elapsedMs: 3 } },
    ],
    [
      'empty list',
      { status: 'completed', hashes: [], totalBytes: 10, elapsedMs: 3 },
      { cancelled: false, hashes: null, stats: null },
    ],
    [
      'no elapsed time',
      { status: 'completed', hashes, totalBytes: 10 },
      { cancelled: false, hashes, stats: null },
    ],
    [
      'numbers as texts',
      { status: 'completed', hashes, totalBytes: '10', elapsedMs: '3' },
      { cancelled: false, hashes, stats: null },
    ],
    ['null answer', null, { cancelled: false, hashes: null, stats: null }],
  ])('%s', (_name, answer, expected) => {
    expect(normalizeFileResult(answer)).toEqual(expected);
  });
});

describe('normalizeTextResult', () => {
  it.each([
    ['cancelled', { status: 'cancelled' }, { cancelled: true, hashes: null }],
    ['record', { status: 'completed', hashes }, { cancelled: false, hashes }],
    ['bare list', hashes, { cancelled: false, hashes }],
    ['empty bare list', [], { cancelled: false, hashes: null }],
    ['empty record list', { status: 'completed', hashes: [] }, { cancelled: false, hashes: null }],
    ['no list', { status: 'completed' }, { cancelled: false, hashes: null }],
  ])('%s', (_name, answer, expected) => {
    expect(normalizeTextResult(answer)).toEqual(expected);
  });
});
