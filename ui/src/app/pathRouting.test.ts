import { describe, expect, it } from 'vitest';
import type { PathKind } from '../bridge/filesCommands';
import { type PathsPage, pageForPaths } from './pathRouting';

describe('the page paths open on', () => {
  const cases: [string, number, PathKind | null, PathsPage][] = [
    ['one regular file', 1, 'file', 'file'],
    ['one folder', 1, 'folder', 'files'],
    ['a checksum list', 1, 'checksumList', 'verify'],
    ['several items, whatever they are', 3, null, 'files'],
    ['several checksum lists', 2, 'checksumList', 'files'],
    ['a path the core could not describe', 1, null, 'file'],
    ['a missing path: the File page says why', 1, 'missing', 'file'],
    ['a path that cannot be examined: the File page says why', 1, 'unreadable', 'file'],
    ['a device or pipe', 1, 'other', 'file'],
  ];
  it.each(cases)('%s', (_what, count, kind, page) => {
    expect(pageForPaths(count, kind)).toBe(page);
  });

  it.each<[string, number, PathKind | null]>([
    ['two files', 2, 'file'],
    ['two folders', 2, 'folder'],
    ['a checksum list and a folder', 2, 'checksumList'],
    ['paths the core could not describe', 2, null],
  ])('%s to compare go to the Compare page', (_what, count, kind) => {
    expect(pageForPaths(count, kind, 'compare')).toBe('compare');
  });
});
