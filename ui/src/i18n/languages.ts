// The eleven interface languages, in the order the language select and the header menu list them.
// The order is free to change: the legacy stored position reads through its own frozen table.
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
