import { describe, expect, it } from 'vitest';
import { nativeBridge } from '../../test-utils/nativeBridge';
import { classifyPaths } from './filesCommands';
import { type OpenedPath, takeOpenedPaths } from './openedPaths';

describe('takeOpenedPaths', () => {
  // The paths of a request to open them; a request to compare says so beside them.
  const cases: [string, unknown, OpenedPath[] | null][] = [
    ['nothing waiting', null, null],
    [
      'paths with what each names',
      {
        paths: [
          { path: '/x/a.iso', kind: 'file' },
          { path: '/x/SHA256SUMS', kind: 'checksumList' },
          { path: '/x/locked/b', kind: 'unreadable' },
        ],
      },
      [
        { path: '/x/a.iso', kind: 'file' },
        { path: '/x/SHA256SUMS', kind: 'checksumList' },
        { path: '/x/locked/b', kind: 'unreadable' },
      ],
    ],
    [
      'a word for a kind the page does not know',
      { paths: [{ path: '/x/a', kind: 'socketish' }, { path: '/x/b' }] },
      [
        { path: '/x/a', kind: null },
        { path: '/x/b', kind: null },
      ],
    ],
    [
      'items without a path left out',
      { paths: [{ path: '', kind: 'file' }, { kind: 'file' }, '/x/bare', 7, null] },
      null,
    ],
    ['an answer of another shape', { paths: '/x/a' }, null],
  ];
  it.each(cases)('%s', async (_what, answer, expected) => {
    nativeBridge().invoke.mockResolvedValue(answer);
    await expect(takeOpenedPaths()).resolves.toEqual(
      expected === null ? null : { paths: expected, compare: false },
    );
    expect(nativeBridge().invoke).toHaveBeenCalledWith('take_opened_paths', {});
  });

  const two = [
    { path: '/x/a', kind: 'folder' },
    { path: '/x/b', kind: 'folder' },
  ];
  it.each<[string, unknown, boolean]>([
    ['two paths to compare', { paths: two, compare: true }, true],
    ['two paths to open', { paths: two }, false],
    ['a word other than true', { paths: two, compare: 'yes' }, false],
    ['a comparison that lost a path', { paths: [two[0], { path: '' }], compare: true }, false],
  ])('%s', async (_what, answer, compare) => {
    nativeBridge().invoke.mockResolvedValue(answer);
    const taken = await takeOpenedPaths();
    expect(taken?.compare).toBe(compare);
  });
});

describe('classifyPaths', () => {
  it.each([
    ['one kind per path', ['folder', 'checksumList'], ['folder', 'checksumList']],
    ['null for a word the page does not know', ['folder', 'door'], ['folder', null]],
    ['null for what is missing from the answer', ['file'], ['file', null]],
    ['null for all when the answer is no list', { kinds: [] }, [null, null]],
  ])('%s', async (_what, answer, expected) => {
    nativeBridge().invoke.mockResolvedValue(answer);
    await expect(classifyPaths(['/x/a', '/x/b'])).resolves.toEqual(expected);
  });
});
