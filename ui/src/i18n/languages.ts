// The eleven interface languages, in the order the language select and the header menu list them.
// Only English is bundled with the main script; every other table is a separate chunk that is
// fetched the first time its language is needed.
import { en, type MessageTable } from './locales/en';

export const LANGUAGES = [
  { code: 'de', label: 'Deutsch', load: () => import('./locales/de').then((m) => m.default) },
  { code: 'en', label: 'English', load: () => Promise.resolve<MessageTable>(en) },
  { code: 'es', label: 'Español', load: () => import('./locales/es').then((m) => m.default) },
  { code: 'fr', label: 'Français', load: () => import('./locales/fr').then((m) => m.default) },
  { code: 'it', label: 'Italiano', load: () => import('./locales/it').then((m) => m.default) },
  { code: 'ja', label: '日本語', load: () => import('./locales/ja').then((m) => m.default) },
  { code: 'nl', label: 'Nederlands', load: () => import('./locales/nl').then((m) => m.default) },
  { code: 'pt', label: 'Português', load: () => import('./locales/pt').then((m) => m.default) },
  { code: 'ru', label: 'Русский', load: () => import('./locales/ru').then((m) => m.default) },
  { code: 'tr', label: 'Türkçe', load: () => import('./locales/tr').then((m) => m.default) },
  { code: 'uk', label: 'Українська', load: () => import('./locales/uk').then((m) => m.default) },
] as const satisfies readonly Language[];

export interface Language {
  readonly code: string;
  /** The language's own name, shown untranslated whatever the active language. */
  readonly label: string;
  readonly load: () => Promise<MessageTable>;
}

export type LocaleCode = (typeof LANGUAGES)[number]['code'];

export const DEFAULT_LOCALE: LocaleCode = 'en';

/** Exact, case-sensitive: "EN" or "en-US" are not codes of the table. */
export function isSupportedLocale(code: unknown): code is LocaleCode {
  return LANGUAGES.some((language) => language.code === code);
}

/**
 * Older versions stored the language as its position in LANGUAGES. The text is read the way
 * `Number.parseInt(text, 10)` reads it: leading white space and a sign are accepted and
 * parsing stops at the first non-digit, so "3abc" and " 2" are positions 3 and 2. Anything
 * that is not a position from 0 to 10 gives English.
 */
export function legacyIndexToLocale(text: string): LocaleCode {
  const index = Number.parseInt(text, 10);
  if (!Number.isInteger(index) || index < 0 || index >= LANGUAGES.length) {
    return DEFAULT_LOCALE;
  }
  return LANGUAGES[index]?.code ?? DEFAULT_LOCALE;
}
