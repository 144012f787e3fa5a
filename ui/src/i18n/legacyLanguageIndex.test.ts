import { describe, expect, it } from 'vitest';
import { LEGACY_LANGUAGE_INDEX, legacyIndexToLocale } from './legacyLanguageIndex';

describe('LEGACY_LANGUAGE_INDEX', () => {
  // Stored preferences point into this table. If this test fails, put the table back: a changed
  // row would switch every user who still has the old key to another language.
  it('is the table early versions stored positions of, frozen', () => {
    expect(LEGACY_LANGUAGE_INDEX).toEqual([
      'de',
      'en',
      'es',
      'fr',
      'it',
      'ja',
      'nl',
      'pt',
      'ru',
      'tr',
      'uk',
    ]);
    expect(Object.isFrozen(LEGACY_LANGUAGE_INDEX)).toBe(true);
  });
});

describe('legacyIndexToLocale', () => {
  // The stored text is read as Number.parseInt(text, 10) reads it: leading white space and a
  // sign are skipped over, and the number ends at the first character that is not a digit.
  it.each([
    ['0', 'de'],
    ['1', 'en'],
    ['3', 'fr'],
    ['5', 'ja'],
    ['10', 'uk'],
    ['11', 'en'],
    ['42', 'en'],
    ['-1', 'en'],
    ['abc', 'en'],
    ['', 'en'],
    ['   ', 'en'],
    ['3abc', 'fr'],
    ['3.9', 'fr'],
    [' 2', 'es'],
    ['\n7 ', 'pt'],
    ['+4', 'it'],
    ['05', 'ja'],
    ['0x5', 'de'],
    ['1e1', 'en'],
    ['99999999999999999999', 'en'],
  ])('%j -> %s', (text, expected) => {
    expect(legacyIndexToLocale(text)).toBe(expected);
  });
});
