import { describe, expect, it } from 'vitest';
import { LANGUAGES, type LocaleCode } from '../languages';
import de from './de';
import { en, type MessageKey, type MessageTable } from './en';
import es from './es';
import fr from './fr';
import itTable from './it';
import ja from './ja';
import nl from './nl';
import pt from './pt';
import ru from './ru';
import tr from './tr';
import uk from './uk';

const TABLES: Record<LocaleCode, MessageTable> = {
  de,
  en,
  es,
  fr,
  it: itTable,
  ja,
  nl,
  pt,
  ru,
  tr,
  uk,
};

const TRANSLATIONS = Object.entries(TABLES).filter(([code]) => code !== 'en') as [
  LocaleCode,
  MessageTable,
][];

const ENGLISH_KEYS = Object.keys(en) as MessageKey[];

function placeholders(text: string): string[] {
  return (text.match(/\{[^{}]*\}/g) ?? []).sort();
}

describe('the English table', () => {
  it('has the 285 keys, and each placeholder once per text', () => {
    expect(ENGLISH_KEYS).toHaveLength(285);
    expect(placeholders(en.compareLengthHint)).toEqual(['{algos}', '{len}']);
    for (const key of ENGLISH_KEYS) {
      const found = placeholders(en[key]);
      expect(new Set(found).size, key).toBe(found.length);
    }
  });

  it('words the about text as sentence, licence and version, and copyright notice', () => {
    expect(en.aboutMessage.split('\n')).toEqual([
      expect.stringMatching(/^Tarnvell .+\.$/),
      '',
      'License: GPLv3',
      'Version: {x}',
      '',
      'Copyright © 2026 Bramwick',
    ]);
  });
});

describe.each(TRANSLATIONS)('the %s table', (code, table) => {
  it('has exactly the English keys in the English order', () => {
    expect(Object.keys(table)).toEqual(ENGLISH_KEYS);
  });

  it('keeps every placeholder of the English text and adds none', () => {
    for (const key of ENGLISH_KEYS) {
      expect(placeholders(table[key]), key).toEqual(placeholders(en[key]));
      // A stray brace would be shown to the user or hide a mistyped placeholder.
      const braces = table[key].replace(/\{[^{}]*\}/g, '');
      expect(braces, key).not.toMatch(/[{}]/);
    }
  });

  it('has a non-empty, trimmed text for every key', () => {
    for (const key of ENGLISH_KEYS) {
      expect(table[key].trim(), key).not.toBe('');
      expect(table[key], key).toBe(table[key].trim());
    }
  });

  it('keeps the line layout of the about text and its fixed parts', () => {
    const lines = table.aboutMessage.split('\n');
    const englishLines = en.aboutMessage.split('\n');
    expect(lines).toHaveLength(englishLines.length);
    englishLines.forEach((line, index) => {
      if (line === '') {
        expect(lines[index], `line ${index}`).toBe('');
      } else {
        expect(lines[index], `line ${index}`).not.toBe('');
      }
    });
    expect(lines.at(-1)).toBe(englishLines.at(-1));
    expect(table.aboutMessage).toContain('GPLv3');
    for (const key of ENGLISH_KEYS.filter((k) => k !== 'aboutMessage')) {
      expect(table[key], key).not.toContain('\n');
    }
  });

  it('keeps the names that are never translated', () => {
    expect(table.appName).toBe('Tarnvell');
    expect(table.bramwick).toBe('Bramwick');
    expect(table.virusTotal).toBe('VirusTotal');
  });

  it('keeps the dash and ends the recalculate hint with its list', () => {
    expect(table.compareRecalculateHint).toContain(' — ');
    expect(table.compareRecalculateHint).toMatch(/\{x\}$/);
  });

  it('translates the texts rather than copying English', () => {
    expect(table.settings).not.toBe(en.settings);
    expect(table.calculate).not.toBe(en.calculate);
    expect(table.noAlgorithmsEnabled).not.toBe(en.noAlgorithmsEnabled);
    expect(code).not.toBe('en');
  });
});

describe('language-specific fixed points', () => {
  it.each<[LocaleCode, RegExp]>([
    ['de', /^OK$/],
    ['fr', /^OK$/],
    ['it', /^OK$/],
    ['ja', /^OK$/],
    ['nl', /^OK$/],
    ['pt', /^OK$/],
    ['es', /^Aceptar$/],
    ['tr', /^Tamam$/],
    // Cyrillic letters only: a Latin "OK" would look the same but is not what these locales ship.
    ['ru', /^[\u0400-\u04FF]+$/],
    ['uk', /^[\u0400-\u04FF]+$/],
  ])('%s words "ok" as expected', (code, pattern) => {
    expect(TABLES[code].ok).toMatch(pattern);
  });

  it.each<LocaleCode>(['ja', 'ru', 'tr', 'uk'])(
    '%s ends the cyclic redundancy check with (CRC)',
    (code) => {
      expect(TABLES[code].cyclicRedundancyCheck).toMatch(/\(CRC\)$/);
    },
  );

  it('every language of the language table has a table here', () => {
    expect(Object.keys(TABLES).sort()).toEqual(LANGUAGES.map((l) => l.code).sort());
  });
});
