import { describe, expect, it } from 'vitest';
import { isSupportedLocale, LANGUAGES } from './languages';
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
