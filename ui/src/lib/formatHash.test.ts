import { describe, expect, it } from 'vitest';
import { applyHashCase, applyHashCaseToList, formatHashLines } from './formatHash';

describe('applyHashCase', () => {
  it.each([
    ['AbC1', true, 'ABC1'],
    ['AbC1', false, 'abc1'],
    [undefined, true, ''],
    [42, false, ''],
  ])('%s with upper case %s gives %s', (value, uppercase, text) => {
    expect(applyHashCase(value, uppercase)).toBe(text);
  });

  it('gives an empty list for anything that is not a list', () => {
    expect(applyHashCaseToList(null, true)).toEqual([]);
  });
});

describe('formatHashLines', () => {
  const results = [
    { type: 'SHA-256', hash: 'ab01' },
    { type: 'MD5', hash: 'cd02' },
  ];

  it('writes one line per result with one line feed between them and none at the end', () => {
    expect(formatHashLines(results, true)).toBe('SHA-256: AB01\nMD5: CD02');
    expect(formatHashLines(results, false)).toBe('SHA-256: ab01\nMD5: cd02');
  });

  it('leaves the input list untouched', () => {
    formatHashLines(results, true);
    expect(results[0]?.hash).toBe('ab01');
  });
});
