import { describe, expect, it } from 'vitest';
import { isSupportedLocale, LANGUAGES, legacyIndexToLocale } from './languages';
import { en } from './locales/en';

describe('LANGUAGES', () => {
  it('lists the eleven languages in menu order with their native names', () => {
    expect(LANGUAGES.map((l) => [l.code, l.label])).toEqual([
      ['de', 'Deutsch'],
      ['en', 'English'],
      ['es', 'Español'],
      ['fr', 'Français'],
      ['it', 'Italiano'],
      ['ja', '日本語'],
      ['nl', 'Nederlands'],
      ['pt', 'Português'],
      ['ru', 'Русский'],
      ['tr', 'Türkçe'],
      ['uk', 'Українська'],
    ]);
  });

  it('loads the inline table for English', async () => {
    await expect(LANGUAGES[1].load()).resolves.toBe(en);
  });

  it.each(LANGUAGES.map((l) => [l.code, l] as const))(
    'loads a complete table for %s',
    async (_code, language) => {
      const table = await language.load();
      expect(Object.keys(table)).toEqual(Object.keys(en));
    },
  );

  it('loads each language from its own table', async () => {
    const [de, ja, uk] = await Promise.all([
      LANGUAGES[0].load(),
      LANGUAGES[5].load(),
      LANGUAGES[10].load(),
    ]);
    expect(de.settings).toBe('Einstellungen');
    expect(ja.settings).toBe('設定');
    expect(uk.settings).toBe('Налаштування');
  });
});

describe('isSupportedLocale', () => {
  it.each([
    ['en', true],
    ['de', true],
    ['uk', true],
    ['EN', false],
    ['en-US', false],
    ['xx', false],
    ['', false],
    [' en', false],
    ['constructor', false],
    [null, false],
    [undefined, false],
    [1, false],
  ])('%j -> %s', (code, expected) => {
    expect(isSupportedLocale(code)).toBe(expected);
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
