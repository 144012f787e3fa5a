import { describe, expect, it } from 'vitest';
import { savedChecksumListOf } from './filesCommands';

describe('savedChecksumListOf', () => {
  it.each([
    ['a written list', { written: true, leftOut: [] }, { leftOut: [] }],
    [
      'a list that left names out',
      { written: true, leftOut: ['two\nlines', 'r\u0000\u00e9'] },
      { leftOut: ['two\nlines', 'r\u0000\u00e9'] },
    ],
    ['a dismissed dialog', false, false],
    ['an answer of an older core', true, false],
    ['an object that says nothing was written', { written: false, leftOut: [] }, false],
    ['a left-out list that is not one', { written: true, leftOut: 'a' }, { leftOut: [] }],
    [
      'left-out entries that are not paths',
      { written: true, leftOut: ['a', 3] },
      { leftOut: ['a'] },
    ],
    ['null', null, false],
  ])('%s', (_name, answer, saved) => {
    expect(savedChecksumListOf(answer)).toEqual(saved);
  });
});
