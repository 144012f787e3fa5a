import { act, render, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { type FakeBridge, nativeBridge } from '../../../test-utils/nativeBridge';
import { FakeStorage } from '../../../test-utils/storage';
import { en, type MessageTable } from '../../i18n/messages';
import {
  type SettingsActions,
  useHashDisplay,
  useLocale,
  useSettings,
  useSettingsActions,
} from './contexts';
import { type MessageSource, SettingsProvider } from './SettingsProvider';

let invokeMock: FakeBridge['invoke'];

interface Deferred<T> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (reason: unknown) => void;
}

function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const tableFor = (code: string): MessageTable => ({ ...en, appName: `Tarnvell (${code})` });

/** Message loads that the test settles by hand, per code, in any order. */
function controlledMessages() {
  const pending = new Map<string, Deferred<MessageTable>>();
  const cache = new Map<string, MessageTable>([['en', en]]);
  const source: MessageSource = {
    loadMessages: (code) => {
      const cached = cache.get(code);
      if (cached) {
        return Promise.resolve(cached);
      }
      const load = deferred<MessageTable>();
      pending.set(code, load);
      return load.promise.then((table) => {
        cache.set(code, table);
        return table;
      });
    },
    getLoadedMessages: (code) => cache.get(code) ?? en,
  };
  const settle = async (code: string, outcome: 'load' | 'fail' = 'load') => {
    const load = pending.get(code);
    if (!load) {
      throw new Error(`no load of ${code} under way`);
    }
    await act(async () => {
      if (outcome === 'load') {
        load.resolve(tableFor(code));
      } else {
        load.reject(new Error('offline'));
      }
    });
  };
  return { source, settle };
}

// Readers that count their own renders, to show which contexts a change reaches.
const probe = {
  counts: { actions: 0, display: 0 },
  actions: null as SettingsActions | null,
  resolved: false,
};

function ActionsReader() {
  probe.counts.actions += 1;
  probe.actions = useSettingsActions();
  return null;
}

function DisplayReader() {
  probe.counts.display += 1;
  useHashDisplay();
  return null;
}

function SandboxWatcher() {
  probe.resolved = useSettings().isFlatpakResolved;
  return null;
}

function renderSettings(storage: FakeStorage, messages?: MessageSource) {
  const wrapper = ({ children }: { children: ReactNode }) => (
    <SettingsProvider storage={storage} messages={messages}>
      {children}
    </SettingsProvider>
  );
  return renderHook(
    () => ({
      settings: useSettings(),
      locale: useLocale(),
      display: useHashDisplay(),
      actions: useSettingsActions(),
    }),
    { wrapper },
  );
}

beforeEach(() => {
  invokeMock = nativeBridge().invoke;
  invokeMock.mockResolvedValue(false);
  document.documentElement.lang = 'en';
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('settings hooks outside the provider', () => {
  it.each([
    ['useSettings', useSettings],
    ['useLocale', useLocale],
    ['useHashDisplay', useHashDisplay],
    ['useSettingsActions', useSettingsActions],
  ])('%s throws its own text', (name, hook) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => renderHook(() => hook())).toThrow(`${name} must be used within SettingsProvider`);
  });
});

describe('SettingsProvider', () => {
  it('starts from storage and writes nothing at start', async () => {
    const storage = new FakeStorage({ uppercaseHashes: 'true', exportFormat: 'json' });
    const { result } = renderSettings(storage);
    expect(result.current.settings).toMatchObject({
      locale: 'en',
      uppercaseHashes: true,
      exportFormat: 'json',
      autoUpdate: true,
    });
    expect(result.current.display.uppercaseHashes).toBe(true);
    await waitFor(() => expect(result.current.settings.isFlatpakResolved).toBe(true));
    expect(storage.writes).toEqual([]);
  });

  it('writes a change through and shares it with every context', () => {
    const storage = new FakeStorage();
    const { result } = renderSettings(storage);
    act(() => result.current.actions.setUppercaseHashes(true));
    expect(storage.getItem('uppercaseHashes')).toBe('true');
    expect(result.current.settings.uppercaseHashes).toBe(true);
    expect(result.current.display.uppercaseHashes).toBe(true);
    act(() => result.current.actions.setExportFormat('html'));
    expect(storage.getItem('exportFormat')).toBe('html');
    expect(result.current.settings.exportFormat).toBe('html');
  });

  it('ignores unknown languages and export formats without writing', () => {
    const storage = new FakeStorage();
    const { result } = renderSettings(storage);
    act(() => {
      result.current.actions.setLocale('xx');
      result.current.actions.setLocale('EN');
      result.current.actions.setExportFormat('pdf');
    });
    expect(storage.writes).toEqual([]);
    expect(result.current.settings).toMatchObject({ locale: 'en', exportFormat: 'csv' });
  });

  it('writes an unchanged value again but does not re-render', async () => {
    const storage = new FakeStorage();
    let renders = 0;
    const wrapper = ({ children }: { children: ReactNode }) => (
      <SettingsProvider storage={storage}>{children}</SettingsProvider>
    );
    const { result } = renderHook(
      () => {
        renders += 1;
        return useSettings();
      },
      { wrapper },
    );
    await waitFor(() => expect(result.current.isFlatpakResolved).toBe(true));
    const before = renders;
    const value = result.current;
    act(() => result.current.setAutoUpdate(true));
    expect(storage.writes).toEqual([['autoUpdate', 'true']]);
    expect(renders).toBe(before);
    expect(result.current).toBe(value);
  });

  it('re-renders action-only and display readers only when they must', async () => {
    probe.counts = { actions: 0, display: 0 };
    const { counts } = probe;
    render(
      <SettingsProvider storage={new FakeStorage()}>
        <ActionsReader />
        <DisplayReader />
        <SandboxWatcher />
      </SettingsProvider>,
    );
    await waitFor(() => expect(probe.resolved).toBe(true));
    const start = { ...counts };
    const change = (apply: (a: SettingsActions) => void) => {
      act(() => {
        if (probe.actions) {
          apply(probe.actions);
        }
      });
    };
    change((a) => a.setShowPageHeaders(false));
    change((a) => a.setExportFormat('json'));
    expect(counts).toEqual(start);
    change((a) => a.setUppercaseHashes(true));
    expect(counts).toEqual({ actions: start.actions, display: start.display + 1 });
    change((a) => a.setCompactResults(false));
    expect(counts).toEqual({ actions: start.actions, display: start.display + 2 });
  });

  it('resets every setting and the legacy index, leaving algorithms and scheme', () => {
    const storage = new FakeStorage({
      locale: 'de',
      languageIndex: '4',
      autoUpdate: 'false',
      uppercaseHashes: 'true',
      exportFormat: 'txt',
      autoCalculate: 'true',
      compactResults: 'false',
      systemKeyrings: 'true',
      fileManagerAlgorithms: 'md5',
      md4: 'false',
      'mantine-color-scheme-value': 'dark',
    });
    const { result } = renderSettings(storage);
    act(() => result.current.actions.resetSettings());
    expect(storage.writes).toEqual([
      ['locale', 'en'],
      ['autoUpdate', 'true'],
      ['canDragDrop', 'true'],
      ['findPublishedDigest', 'true'],
      ['showHeaderThemeButton', 'true'],
      ['showHeaderLanguageButton', 'true'],
      ['showPageHeaders', 'true'],
      ['uppercaseHashes', 'false'],
      ['exportFormat', 'csv'],
      ['autoCalculate', 'false'],
      ['compactResults', 'true'],
      ['systemKeyrings', 'false'],
      ['compareClipboard', 'false'],
      ['fileManagerAlgorithms', 'sha256'],
    ]);
    expect(storage.getItem('languageIndex')).toBeNull();
    expect(storage.getItem('md4')).toBe('false');
    expect(storage.getItem('mantine-color-scheme-value')).toBe('dark');
    expect(result.current.settings).toMatchObject({
      locale: 'en',
      autoUpdate: true,
      uppercaseHashes: false,
      exportFormat: 'csv',
      autoCalculate: false,
      compactResults: true,
      systemKeyrings: false,
      fileManagerAlgorithms: ['sha256'],
    });
  });
});

describe('sandbox flag', () => {
  it.each([
    ['an answer of true', () => invokeMock.mockResolvedValue(true), true],
    ['an answer of false', () => invokeMock.mockResolvedValue(false), false],
    ['a failure', () => invokeMock.mockRejectedValue(new Error('no bridge')), false],
  ])('resolves once from %s', async (_name, arrange, expected) => {
    arrange();
    const { result } = renderSettings(new FakeStorage());
    expect(result.current.settings.isFlatpakResolved).toBe(false);
    await waitFor(() => expect(result.current.settings.isFlatpakResolved).toBe(true));
    expect(result.current.settings.isFlatpak).toBe(expected);
    expect(invokeMock).toHaveBeenCalledTimes(1);
    expect(invokeMock).toHaveBeenCalledWith('is_flatpak', undefined);
  });

  it('drops an answer that arrives after the provider is gone', async () => {
    const answer = deferred<unknown>();
    invokeMock.mockReturnValue(answer.promise);
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { unmount } = renderSettings(new FakeStorage());
    unmount();
    await act(async () => answer.resolve(true));
    expect(errors).not.toHaveBeenCalled();
  });
});

describe('language resolution', () => {
  it('sets the document language at once and shows English while the table loads', async () => {
    const { source, settle } = controlledMessages();
    const storage = new FakeStorage();
    const { result } = renderSettings(storage, source);
    act(() => result.current.actions.setLocale('de'));
    expect(document.documentElement.lang).toBe('de');
    expect(storage.getItem('locale')).toBe('de');
    expect(result.current.locale.locale).toBe('de');
    expect(result.current.locale.t).toBe(en);
    await settle('de');
    expect(result.current.locale.t.appName).toBe('Tarnvell (de)');
    expect(result.current.settings.t).toBe(result.current.locale.t);
  });

  it('starts in the stored language and shows it once loaded', async () => {
    const { source, settle } = controlledMessages();
    const { result } = renderSettings(new FakeStorage({ languageIndex: '3' }), source);
    expect(document.documentElement.lang).toBe('fr');
    expect(result.current.locale.t).toBe(en);
    await settle('fr');
    expect(result.current.locale).toMatchObject({ locale: 'fr' });
    expect(result.current.locale.t.appName).toBe('Tarnvell (fr)');
  });

  it('drops a load that completes after the language changed again', async () => {
    const { source, settle } = controlledMessages();
    const { result } = renderSettings(new FakeStorage(), source);
    act(() => result.current.actions.setLocale('de'));
    act(() => result.current.actions.setLocale('fr'));
    await settle('fr');
    expect(result.current.locale.t.appName).toBe('Tarnvell (fr)');
    await settle('de');
    expect(result.current.locale.locale).toBe('fr');
    expect(result.current.locale.t.appName).toBe('Tarnvell (fr)');
  });

  it('shows English when a table fails to load, and a cached table at once', async () => {
    const { source, settle } = controlledMessages();
    const { result } = renderSettings(new FakeStorage(), source);
    act(() => result.current.actions.setLocale('ja'));
    await settle('ja', 'fail');
    expect(result.current.locale).toMatchObject({ locale: 'ja', t: en });
    act(() => result.current.actions.setLocale('nl'));
    await settle('nl');
    act(() => result.current.actions.setLocale('en'));
    act(() => result.current.actions.setLocale('nl'));
    expect(result.current.locale.t.appName).toBe('Tarnvell (nl)');
  });
});
