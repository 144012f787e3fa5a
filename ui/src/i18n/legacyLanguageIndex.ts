// Early versions stored the language as its position in their language list, under the key
// `languageIndex`. That list is frozen here, apart from the languages on offer (LANGUAGES), so
// adding, dropping or reordering an offered language can never remap an old preference.

import { DEFAULT_LOCALE, type LocaleCode } from './languages';

/** Stored position to language code. Never change it: old preferences point into it. */
export const LEGACY_LANGUAGE_INDEX: readonly LocaleCode[] = Object.freeze([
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

/**
 * The text is read the way `Number.parseInt(text, 10)` reads it: leading white space and a sign
 * are accepted and parsing stops at the first non-digit, so "3abc" and " 2" are positions 3 and
 * 2. Anything that is not a position of the frozen table gives English.
 */
export function legacyIndexToLocale(text: string): LocaleCode {
  const index = Number.parseInt(text, 10);
  if (!Number.isInteger(index) || index < 0 || index >= LEGACY_LANGUAGE_INDEX.length) {
    return DEFAULT_LOCALE;
  }
  return LEGACY_LANGUAGE_INDEX[index] ?? DEFAULT_LOCALE;
}
