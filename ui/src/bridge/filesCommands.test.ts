import { describe, expect, it } from 'vitest';
import { installFakeCore } from '../../test-utils/fakeCore';
import { openContainingFolder, savedChecksumListOf } from './filesCommands';

describe('savedChecksumListOf', () => {
  it.each([
    [
      'a written list',
      { written: true, path: '/p/SHA256SUMS', leftOut: [] },
      { path: '/p/SHA256SUMS', leftOut: [] },
    ],
    [
      'a list that left names out',
      { written: true, leftOut: ['two\nlines', 'r\u0000\u00e9'] },
      { path: null, leftOut: ['two\nlines', 'r\u0000\u00e9'] },
    ],
    ['a dismissed dialog', false, false],
    ['an answer of an older core', true, false],
    ['an object that says nothing was written', { written: false, leftOut: [] }, false],
    [
      'a left-out list that is not one',
      { written: true, leftOut: 'a' },
      { path: null, leftOut: [] },
    ],
    [
      'left-out entries that are not paths',
      { written: true, path: 3, leftOut: ['a', 3] },
      { path: null, leftOut: ['a'] },
    ],
    ['null', null, false],
  ])('%s', (_name, answer, saved) => {
    expect(savedChecksumListOf(answer)).toEqual(saved);
  });
});

describe('openContainingFolder', () => {
  it('sends the path of the file whose folder is wanted', async () => {
    const core = installFakeCore();
    const opened = openContainingFolder('/photos/a.jpg');
    const call = core.last('open_containing_folder');
    expect(call.args).toEqual({ path: '/photos/a.jpg' });
    await core.answer(call, null);
    await expect(opened).resolves.toBeUndefined();
  });
});
