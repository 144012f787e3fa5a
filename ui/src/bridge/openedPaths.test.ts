import { describe, expect, it } from 'vitest';
import { nativeBridge } from '../../test-utils/nativeBridge';
import { classifyPaths } from './filesCommands';
import { type OpenedPath, takeOpenedPaths } from './openedPaths';

describe('takeOpenedPaths', () => {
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
    await expect(takeOpenedPaths()).resolves.toEqual(expected);
    expect(nativeBridge().invoke).toHaveBeenCalledWith('take_opened_paths', {});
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
