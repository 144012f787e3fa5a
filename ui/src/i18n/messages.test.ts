import { describe, expect, it, vi } from 'vitest';
import { LANGUAGES, type LocaleCode } from './languages';
import { en, type MessageTable } from './locales/en';
import {
  createMessageCache,
  getLoadedMessages,
  loadMessages,
  type MessageLoaders,
} from './messages';

function fakeTable(marker: string): MessageTable {
  return { ...en, settings: marker };
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** Every loader is a spy; the ones not given fail the test if they are called. */
function makeLoaders(overrides: Partial<Record<LocaleCode, () => Promise<MessageTable>>> = {}) {
  const entries = LANGUAGES.map((language) => {
    const loader =
      overrides[language.code] ?? (() => Promise.reject(new Error(`unexpected ${language.code}`)));
    return [language.code, vi.fn(loader)] as const;
  });
  return Object.fromEntries(entries) as unknown as {
    [K in keyof MessageLoaders]: ReturnType<typeof vi.fn<() => Promise<MessageTable>>>;
  };
}

describe('createMessageCache', () => {
  it('holds only English at start', () => {
    const cache = createMessageCache(makeLoaders());
    for (const language of LANGUAGES) {
      expect(cache.getLoadedMessages(language.code)).toBe(en);
    }
    expect(cache.getLoadedMessages('xx')).toBe(en);
  });

  it.each(['en', 'xx', 'EN', '', 'de-DE'])(
    'answers %j with English without loading anything',
    async (code) => {
      const loaders = makeLoaders();
      const cache = createMessageCache(loaders);
      await expect(cache.loadMessages(code)).resolves.toBe(en);
      for (const loader of Object.values(loaders)) {
        expect(loader).not.toHaveBeenCalled();
      }
    },
  );

  it('loads a language once and then answers from the cache', async () => {
    const german = fakeTable('Einstellungen');
    const loaders = makeLoaders({ de: () => Promise.resolve(german) });
    const cache = createMessageCache(loaders);

    await expect(cache.loadMessages('de')).resolves.toBe(german);
    expect(cache.getLoadedMessages('de')).toBe(german);
    await expect(cache.loadMessages('de')).resolves.toBe(german);

    expect(loaders.de).toHaveBeenCalledTimes(1);
    expect(cache.getLoadedMessages('nl')).toBe(en);
  });

  it('shares one load between concurrent requests for the same language', async () => {
    const pending = deferred<MessageTable>();
    const japanese = fakeTable('設定');
    const loaders = makeLoaders({ ja: () => pending.promise });
    const cache = createMessageCache(loaders);

    const first = cache.loadMessages('ja');
    const second = cache.loadMessages('ja');
    // Not cached until the load completes.
    expect(cache.getLoadedMessages('ja')).toBe(en);
    pending.resolve(japanese);

    await expect(Promise.all([first, second])).resolves.toEqual([japanese, japanese]);
    expect(loaders.ja).toHaveBeenCalledTimes(1);
  });

  it('loads different languages independently', async () => {
    const loaders = makeLoaders({
      fr: () => Promise.resolve(fakeTable('Paramètres')),
      it: () => Promise.resolve(fakeTable('Impostazioni')),
    });
    const cache = createMessageCache(loaders);

    const [french, italian] = await Promise.all([
      cache.loadMessages('fr'),
      cache.loadMessages('it'),
    ]);
    expect(french.settings).toBe('Paramètres');
    expect(italian.settings).toBe('Impostazioni');
    expect(loaders.fr).toHaveBeenCalledTimes(1);
    expect(loaders.it).toHaveBeenCalledTimes(1);
  });

  it('passes a failure on to every waiting caller, forgets it and tries again later', async () => {
    const failure = new Error('Failed to fetch dynamically imported module');
    const pending = deferred<MessageTable>();
    const dutch = fakeTable('Instellingen');
    const loaders = makeLoaders({ nl: () => pending.promise });
    const cache = createMessageCache(loaders);

    const first = cache.loadMessages('nl');
    const second = cache.loadMessages('nl');
    pending.reject(failure);
    await expect(first).rejects.toBe(failure);
    await expect(second).rejects.toBe(failure);
    expect(loaders.nl).toHaveBeenCalledTimes(1);
    expect(cache.getLoadedMessages('nl')).toBe(en);

    loaders.nl.mockImplementation(() => Promise.resolve(dutch));
    await expect(cache.loadMessages('nl')).resolves.toBe(dutch);
    expect(loaders.nl).toHaveBeenCalledTimes(2);
    expect(cache.getLoadedMessages('nl')).toBe(dutch);
  });

  it('treats a loader that throws like one that rejects', async () => {
    const failure = new Error('boom');
    const loaders = makeLoaders({
      ru: () => {
        throw failure;
      },
    });
    const cache = createMessageCache(loaders);

    await expect(cache.loadMessages('ru')).rejects.toBe(failure);
    loaders.ru.mockImplementation(() => Promise.resolve(fakeTable('Настройки')));
    await expect(cache.loadMessages('ru')).resolves.toMatchObject({ settings: 'Настройки' });
  });
});

describe('loadMessages and getLoadedMessages', () => {
  it('fetch the real table of a language and keep it', async () => {
    expect(getLoadedMessages('tr')).toBe(en);
    const turkish = await loadMessages('tr');
    expect(turkish.settings).toBe('Ayarlar');
    expect(getLoadedMessages('tr')).toBe(turkish);
    await expect(loadMessages('tr')).resolves.toBe(turkish);
  });

  it('give English for an unsupported code', async () => {
    expect(getLoadedMessages('xx')).toBe(en);
    await expect(loadMessages('xx')).resolves.toBe(en);
  });
});
