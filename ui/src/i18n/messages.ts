// Message tables by language code. English is always cached; the other tables are loaded once
// per run, on first use, and concurrent requests for the same language share one fetch.
import { DEFAULT_LOCALE, isSupportedLocale, LANGUAGES, type LocaleCode } from './languages';
import { en, type MessageTable } from './locales/en';

export type { MessageKey, MessageTable } from './locales/en';
export { en };

export type MessageLoaders = Readonly<Record<LocaleCode, () => Promise<MessageTable>>>;

export interface MessageCache {
  /** Rejects with the loader's failure; a later call for the same code tries again. */
  loadMessages(code: string): Promise<MessageTable>;
  /** The cached table of the code, or English when it has not been loaded (yet). */
  getLoadedMessages(code: string): MessageTable;
}

export function createMessageCache(loaders: MessageLoaders): MessageCache {
  const loaded = new Map<LocaleCode, MessageTable>([[DEFAULT_LOCALE, en]]);
  const pending = new Map<LocaleCode, Promise<MessageTable>>();

  const toLocale = (code: string): LocaleCode => (isSupportedLocale(code) ? code : DEFAULT_LOCALE);

  return {
    loadMessages(code) {
      const locale = toLocale(code);
      const cached = loaded.get(locale);
      if (cached) {
        return Promise.resolve(cached);
      }
      const inFlight = pending.get(locale);
      if (inFlight) {
        return inFlight;
      }
      // The loader is called inside the promise chain so that a loader that throws instead of
      // rejecting is still forgotten and passed on like any other failed fetch.
      const load = Promise.resolve()
        .then(() => loaders[locale]())
        .then(
          (table) => {
            loaded.set(locale, table);
            pending.delete(locale);
            return table;
          },
          (error: unknown) => {
            pending.delete(locale);
            throw error;
          },
        );
      pending.set(locale, load);
      return load;
    },

    getLoadedMessages(code) {
      return loaded.get(toLocale(code)) ?? en;
    },
  };
}

const defaultLoaders = Object.fromEntries(
  LANGUAGES.map((language) => [language.code, language.load]),
) as MessageLoaders;

const cache = createMessageCache(defaultLoaders);

export function loadMessages(code: string): Promise<MessageTable> {
  return cache.loadMessages(code);
}

export function getLoadedMessages(code: string): MessageTable {
  return cache.getLoadedMessages(code);
}
