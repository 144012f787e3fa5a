import { describe, expect, it } from 'vitest';
import type { PathKind } from '../bridge/filesCommands';
import { type PathsPage, pageForPaths } from './pathRouting';

describe('the page paths open on', () => {
  const cases: [string, number, PathKind | null, boolean, PathsPage][] = [
    ['one regular file', 1, 'file', false, 'file'],
    ['one folder', 1, 'folder', false, 'files'],
    ['several items, whatever they are', 3, null, false, 'files'],
    ['a path the core could not describe', 1, null, false, 'file'],
    ['a missing path: the File page says why', 1, 'missing', false, 'file'],
    ['a device or pipe', 1, 'other', false, 'file'],
    ['a checksum list', 1, 'file', true, 'verify'],
    ['a folder is never a checksum list', 1, 'folder', true, 'files'],
  ];
  it.each(cases)('%s', (_what, count, kind, checksumList, page) => {
    expect(pageForPaths(count, kind, checksumList)).toBe(page);
  });
});
