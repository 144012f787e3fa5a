// Holds the general preferences in memory, writes every change through to storage at once,
// resolves the sandbox flag and the message table in effect, and hands them out through four
// contexts. Created once above everything else; it never re-reads storage while the document lives.

import { type ReactNode, useEffect, useMemo, useRef, useState } from 'react';
import { detectFlatpak } from '../../bridge/commands';
import { isSupportedLocale } from '../../i18n/languages';
import type { MessageTable } from '../../i18n/locales/en';
import * as messageCache from '../../i18n/messages';
import {
  HashDisplayContext,
  type HashDisplayValue,
  LocaleContext,
  type LocaleValue,
  type SettingsActions,
  SettingsActionsContext,
  SettingsContext,
  type SettingsValue,
} from './contexts';
import {
  DEFAULT_SETTINGS,
  inCatalogueOrder,
  isExportFormat,
  loadSettings,
  type Settings,
  type SettingsStorage,
  writeDefaultSettings,
  writeStoredValue,
} from './storage';

export interface SettingsProviderProps {
  children: ReactNode;
  /** The store to read and write; the web view's local storage when not given. */
  storage?: SettingsStorage;
  /** Where message tables come from; the application's lazily loading cache when not given. */
  messages?: MessageSource;
}

export interface MessageSource {
  loadMessages(code: string): Promise<MessageTable>;
  getLoadedMessages(code: string): MessageTable;
}

interface SandboxState {
  isFlatpak: boolean;
  isFlatpakResolved: boolean;
}

interface ResolvedMessages {
  code: string;
  table: MessageTable;
}

export function SettingsProvider({
  children,
  storage,
  messages = messageCache,
}: SettingsProviderProps) {
  const storageRef = useRef(storage);
  const messagesRef = useRef(messages);
  const { getLoadedMessages } = messagesRef.current;
  const [settings, setSettings] = useState<Settings>(() => loadSettings(storage));
  const [sandbox, setSandbox] = useState<SandboxState>({
    isFlatpak: false,
    isFlatpakResolved: false,
  });
  const [resolved, setResolved] = useState<ResolvedMessages>(() => ({
    code: settings.locale,
    table: getLoadedMessages(settings.locale),
  }));

  // The query is kept across the double mount of development builds so the core is asked once;
  // each mount only decides whether it is still there to take the answer.
  const flatpakQuery = useRef<Promise<boolean> | null>(null);
  useEffect(() => {
    let live = true;
    flatpakQuery.current ??= detectFlatpak();
    void flatpakQuery.current.then((isFlatpak) => {
      if (live) {
        setSandbox({ isFlatpak, isFlatpakResolved: true });
      }
    });
    return () => {
      live = false;
    };
  }, []);

  const { locale } = settings;
  useEffect(() => {
    document.documentElement.lang = locale;
    let live = true;
    const source = messagesRef.current;
    source.loadMessages(locale).then(
      (table) => {
        if (live) {
          setResolved({ code: locale, table });
        }
      },
      () => {
        if (live) {
          setResolved({ code: locale, table: source.getLoadedMessages(locale) });
        }
      },
    );
    return () => {
      live = false;
    };
  }, [locale]);

  // A language never loaded before shows English while it is fetched, not the previous language.
  const t = resolved.code === locale ? resolved.table : getLoadedMessages(locale);

  const actions = useMemo<SettingsActions>(() => {
    const update = <K extends keyof Settings>(key: K, value: Settings[K]) => {
      // Always written, even when unchanged, so storage heals after an earlier failed write.
      writeStoredValue(key, value, storageRef.current);
      setSettings((current) => (current[key] === value ? current : { ...current, [key]: value }));
    };
    return {
      setLocale: (code) => {
        if (isSupportedLocale(code)) {
          update('locale', code);
        }
      },
      setAutoUpdate: (value) => update('autoUpdate', value),
      setCanDragDrop: (value) => update('canDragDrop', value),
      setFindPublishedDigest: (value) => update('findPublishedDigest', value),
      setShowHeaderThemeButton: (value) => update('showHeaderThemeButton', value),
      setShowHeaderLanguageButton: (value) => update('showHeaderLanguageButton', value),
      setShowPageHeaders: (value) => update('showPageHeaders', value),
      setUppercaseHashes: (value) => update('uppercaseHashes', value),
      setExportFormat: (format) => {
        if (isExportFormat(format)) {
          update('exportFormat', format);
        }
      },
      setCompactResults: (value) => update('compactResults', value),
      resetSettings: () => {
        writeDefaultSettings(storageRef.current);
        setSettings({ ...DEFAULT_SETTINGS });
      },
      setAutoCalculate: (value) => update('autoCalculate', value),
      setSystemKeyrings: (value) => update('systemKeyrings', value),
      setCompareClipboard: (value) => update('compareClipboard', value),
      setFileManagerAlgorithms: (keys) => update('fileManagerAlgorithms', inCatalogueOrder(keys)),
    };
  }, []);

  const localeValue = useMemo<LocaleValue>(() => ({ locale, t }), [locale, t]);
  const { uppercaseHashes, compactResults } = settings;
  const displayValue = useMemo<HashDisplayValue>(
    () => ({ uppercaseHashes, compactResults }),
    [uppercaseHashes, compactResults],
  );
  const settingsValue = useMemo<SettingsValue>(
    () => ({ ...settings, ...sandbox, t, ...actions }),
    [settings, sandbox, t, actions],
  );

  return (
    <SettingsActionsContext.Provider value={actions}>
      <LocaleContext.Provider value={localeValue}>
        <HashDisplayContext.Provider value={displayValue}>
          <SettingsContext.Provider value={settingsValue}>{children}</SettingsContext.Provider>
        </HashDisplayContext.Provider>
      </LocaleContext.Provider>
    </SettingsActionsContext.Provider>
  );
}
