import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BARE_BUILD, fakeNative, type NativeAppConfig } from '../../test-utils/fakeNative';
import { nativeBridge } from '../../test-utils/nativeBridge';
import {
  act,
  fireEvent,
  render,
  screen,
  userEvent,
  waitFor,
  within,
} from '../../test-utils/render';
import { FakeStorage } from '../../test-utils/storage';
import { serviceAnswer } from '../../test-utils/versionService';
import de from '../i18n/locales/de';
import { ALL_ALGORITHMS, DEFAULT_ALGORITHM_SELECTION, OTHER_ALGORITHMS } from '../lib/algorithms';
import SettingsPage from './SettingsPage';

const COLOR_SCHEME_KEY = 'mantine-color-scheme-value';

/** One log of writes across the settings store and the kit's colour-scheme store, in order. */
let writes: string[] = [];

class RecordingStorage extends FakeStorage {
  override setItem(key: string, value: string): void {
    writes.push(`${key}=${value}`);
    super.setItem(key, value);
  }
}

const fetchMock = vi.fn<typeof fetch>();

async function setup({
  stored = {},
  flatpak = () => Promise.resolve(false as unknown),
  config = {},
  saveFileManagerSettings,
}: {
  stored?: Record<string, string>;
  flatpak?: () => Promise<unknown>;
  config?: Partial<NativeAppConfig>;
  saveFileManagerSettings?: (args: Record<string, unknown>) => Promise<unknown>;
} = {}) {
  fakeNative({ flatpak, config, saveFileManagerSettings });
  const storage = new RecordingStorage(stored);
  render(<SettingsPage />, { storage });
  await screen.findByTestId('reset-settings');
  await act(async () => {});
  writes = [];
  return { storage };
}

function checkbox(testId: string): HTMLInputElement {
  return screen.getByTestId(testId) as HTMLInputElement;
}

beforeEach(() => {
  writes = [];
  localStorage.clear();
  const original = Storage.prototype.setItem;
  vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (
    this: Storage,
    key: string,
    value: string,
  ) {
    if (key === COLOR_SCHEME_KEY) writes.push(`${key}=${value}`);
    original.call(this, key, value);
  });
  fetchMock.mockReset();
  fetchMock.mockResolvedValue(serviceAnswer({ semver: '3.0.0' }));
  vi.stubGlobal('fetch', fetchMock);
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe('SettingsPage general section', () => {
  it.each([
    ['setting-autoUpdate', 'autoUpdate', true],
    ['setting-canDragDrop', 'canDragDrop', true],
    ['setting-showHeaderThemeButton', 'showHeaderThemeButton', true],
    ['setting-showHeaderLanguageButton', 'showHeaderLanguageButton', true],
    ['setting-showPageHeaders', 'showPageHeaders', true],
    ['setting-uppercaseHashes', 'uppercaseHashes', false],
    ['setting-autoCalculate', 'autoCalculate', false],
    ['setting-compactResults', 'compactResults', true],
    ['setting-compareClipboard', 'compareClipboard', false],
  ])('%s shows and writes %s', async (testId, key, initial) => {
    const { storage } = await setup();
    expect(checkbox(testId).checked).toBe(initial);
    await userEvent.click(checkbox(testId));
    expect(checkbox(testId).checked).toBe(!initial);
    expect(storage.getItem(key)).toBe(String(!initial));
  });

  it('shows stored values', async () => {
    await setup({ stored: { canDragDrop: 'false', uppercaseHashes: 'true' } });
    expect(checkbox('setting-canDragDrop').checked).toBe(false);
    expect(checkbox('setting-uppercaseHashes').checked).toBe(true);
  });

  it('switches the language at once and stores it', async () => {
    const { storage } = await setup();
    const select = screen.getByTestId('language-select');
    expect(select).toHaveValue('English');
    await userEvent.click(select);
    await userEvent.click(await screen.findByRole('option', { name: 'Deutsch' }));
    expect(storage.getItem('locale')).toBe('de');
    expect(await screen.findByText(de.general)).toBeInTheDocument();
  });

  it('lists the eleven languages in table order', async () => {
    await setup();
    await userEvent.click(screen.getByTestId('language-select'));
    const options = await screen.findAllByRole('option');
    expect(options.map((o) => o.textContent)).toEqual([
      'Deutsch',
      'English',
      'Español',
      'Français',
      'Italiano',
      '日本語',
      'Nederlands',
      'Português',
      'Русский',
      'Türkçe',
      'Українська',
    ]);
  });
});

describe('SettingsPage updates', () => {
  it.each([
    ['inside a sandbox', () => Promise.resolve(true as unknown), {}],
    ['before the sandbox detection answers', () => new Promise<unknown>(() => {}), {}],
    ['in a build without a version service', undefined, BARE_BUILD],
  ])('hides every update control %s', async (_label, flatpak, config) => {
    await setup({ flatpak, config });
    expect(screen.queryByTestId('setting-autoUpdate')).not.toBeInTheDocument();
    expect(screen.queryByTestId('check-updates')).not.toBeInTheDocument();
    expect(screen.getByTestId('reset-settings').parentElement?.getAttribute('style')).toContain(
      '--group-justify: flex-end',
    );
  });

  it('puts Check and Reset at the two ends when updates are allowed', async () => {
    await setup();
    const check = screen.getByTestId('check-updates');
    expect(check).toHaveTextContent('Check for updates');
    expect(check.parentElement?.getAttribute('style')).toContain('--group-justify: space-between');
    expect(check.parentElement).toBe(screen.getByTestId('reset-settings').parentElement);
  });

  it('starts one check for two quick clicks and shows its outcome', async () => {
    await setup();
    const check = screen.getByTestId('check-updates');
    await userEvent.dblClick(check);
    expect(await screen.findByText('No updates available')).toBeInTheDocument();
    expect(fetchMock).toHaveBeenCalledTimes(1);
    await userEvent.click(screen.getByRole('button', { name: 'OK' }));
    await waitFor(() => expect(screen.queryByText('No updates available')).not.toBeInTheDocument());
  });

  it.each([
    ['an HTTP failure', serviceAnswer({}, 502), 'Error: HTTP 502'],
    [
      'an answer without a version',
      serviceAnswer({}),
      'Error: The version service answered without a version.',
    ],
  ])('shows %s in the error dialog, not as up to date', async (_label, answer, text) => {
    fetchMock.mockResolvedValue(answer);
    await setup();
    await userEvent.click(screen.getByTestId('check-updates'));
    expect(await screen.findByText(text)).toBeInTheDocument();
    expect(screen.getByText('An error occurred')).toBeInTheDocument();
    expect(screen.queryByText('No updates available')).not.toBeInTheDocument();
  });
});

describe('SettingsPage algorithms', () => {
  function labelsIn(container: HTMLElement): string[] {
    return within(container)
      .getAllByRole('checkbox')
      .map((box) => (box.closest('.mantine-Checkbox-root')?.textContent ?? '').trim());
  }

  it('groups the cryptographic algorithms in catalogue order under their captions', async () => {
    await setup();
    const groups = ['sha2', 'sha3', 'blake', 'legacy'].map((id) =>
      screen.getByTestId(`algorithm-group-${id}`),
    );
    expect(groups.map((g) => g.firstElementChild?.textContent)).toEqual([
      'SHA-2',
      'SHA-3',
      'BLAKE',
      'Legacy',
    ]);
    expect(groups.map(labelsIn)).toEqual([
      ['SHA-224', 'SHA-256', 'SHA-384', 'SHA-512'],
      ['SHA3-256', 'SHA3-512'],
      ['BLAKE2b-512', 'BLAKE2s-256', 'BLAKE3'],
      ['MD4', 'MD5', 'SHA-1', 'RIPEMD-160'],
    ]);
  });

  it.each([
    ['sha256', '2', '4'],
    ['md5', '2', '4'],
    ['crc32', '2', '5'],
    ['xxh364', '2', '3'],
    ['xxh64', '2', '4'],
  ])(
    'lays out the grid of %s in %s columns, %s from the small breakpoint',
    async (key, narrow, wide) => {
      await setup();
      const grid = checkbox(`algorithm-${key}`).closest('.mantine-SimpleGrid-root');
      const scope = [...(grid?.classList ?? [])].find((name) => name.startsWith('__m__-'));
      const css = [...document.querySelectorAll('style')]
        .map((style) => style.textContent ?? '')
        .find((text) => scope !== undefined && text.includes(scope));
      expect(css).toContain(
        `--sg-cols:${narrow};}@media(min-width: 48em){.${scope}{--sg-cols:${wide};}`,
      );
    },
  );

  it('offers what the other checksum tools write in a group of its own, every one off', async () => {
    await setup({ stored: { locale: 'de' } });
    await screen.findByText(de.general);
    const group = screen.getByTestId('algorithm-group-other');
    expect(screen.getByText(de.otherAlgorithms)).toBeInTheDocument();
    expect(within(group).getByText(de.otherAlgorithmsNote)).toBeInTheDocument();
    expect(labelsIn(group)).toEqual(OTHER_ALGORITHMS.map(({ label }) => label));
    expect(labelsIn(group)).toEqual(
      expect.arrayContaining(['XXH64', 'BLAKE2b-256', 'CRC (cksum)']),
    );
    expect(
      within(group)
        .getAllByRole<HTMLInputElement>('checkbox')
        .filter((box) => box.checked),
    ).toEqual([]);
  });

  it('translates only the Legacy caption', async () => {
    await setup({ stored: { locale: 'de' } });
    await screen.findByText(de.general);
    const captions = ['sha2', 'legacy'].map(
      (id) => screen.getByTestId(`algorithm-group-${id}`).firstElementChild?.textContent,
    );
    expect(captions).toEqual(['SHA-2', de.legacy]);
    expect(
      within(screen.getByTestId('algorithm-group-legacy')).getByText('RIPEMD-160'),
    ).toBeInTheDocument();
  });

  it('shows every flag and writes each under its own key', async () => {
    const { storage } = await setup({ stored: { sha3256: 'true', crc32: 'false' } });
    for (const { key } of ALL_ALGORITHMS) {
      const expected =
        key === 'sha3256' ? true : key === 'crc32' ? false : DEFAULT_ALGORITHM_SELECTION[key];
      expect(checkbox(`algorithm-${key}`).checked, key).toBe(expected);
    }
    await userEvent.click(checkbox('algorithm-xxh364'));
    await userEvent.click(checkbox('algorithm-sha256'));
    expect(storage.getItem('xxh364')).toBe('true');
    expect(storage.getItem('sha256')).toBe('false');
    expect(checkbox('algorithm-sha256').checked).toBe(false);
  });

  it('accepts switching every algorithm off', async () => {
    const { storage } = await setup();
    for (const { key } of ALL_ALGORITHMS) {
      if (checkbox(`algorithm-${key}`).checked) fireEvent.click(checkbox(`algorithm-${key}`));
    }
    expect(
      Object.fromEntries(ALL_ALGORITHMS.map(({ key }) => [key, storage.getItem(key)])),
    ).toEqual(
      // Only the ones that were on have been written.
      Object.fromEntries(
        ALL_ALGORITHMS.map(({ key, defaultEnabled }) => [key, defaultEnabled ? 'false' : null]),
      ),
    );
    const algorithmBoxes = ALL_ALGORITHMS.map(({ key }) => checkbox(`algorithm-${key}`));
    expect(algorithmBoxes.filter((box) => box.checked)).toEqual([]);
  });
});

describe('SettingsPage file manager', () => {
  // A file's Properties offer the File page's algorithms, not the other tools' ones.
  const OFFERED = ALL_ALGORITHMS.filter(({ group }) => group !== 'other');

  /** The properties each save_file_manager_settings call asked for, as the keys that are on. */
  function savedChoices(): string[][] {
    return nativeBridge()
      .invoke.mock.calls.filter(([cmd]) => cmd === 'save_file_manager_settings')
      .map(([, args]) =>
        Object.entries((args?.properties ?? {}) as Record<string, boolean>)
          .filter(([, on]) => on)
          .map(([key]) => key),
      );
  }

  it('shows SHA-256 alone at first and asks the core for nothing', async () => {
    await setup();
    const chosen = OFFERED.filter(({ key }) => checkbox(`file-manager-${key}`).checked);
    expect(chosen.map(({ key }) => key)).toEqual(['sha256']);
    expect(savedChoices()).toEqual([]);
  });

  it('stores each change and has the core write it, in catalogue order', async () => {
    const { storage } = await setup();
    await userEvent.click(checkbox('file-manager-blake3'));
    await userEvent.click(checkbox('file-manager-md5'));
    expect(storage.getItem('fileManagerAlgorithms')).toBe('sha256,blake3,md5');
    await userEvent.click(checkbox('file-manager-sha256'));
    expect(storage.getItem('fileManagerAlgorithms')).toBe('blake3,md5');
    expect(savedChoices()).toEqual([
      ['sha256', 'blake3'],
      ['sha256', 'blake3', 'md5'],
      ['blake3', 'md5'],
    ]);
    // Every algorithm is sent, the ones not chosen as false.
    const [, args] = nativeBridge().invoke.mock.calls.at(-1) ?? [];
    expect(Object.keys((args?.properties ?? {}) as object)).toHaveLength(ALL_ALGORITHMS.length);
  });

  it('shows a stored choice, none included', async () => {
    await setup({ stored: { fileManagerAlgorithms: '' } });
    expect(OFFERED.some(({ key }) => checkbox(`file-manager-${key}`).checked)).toBe(false);
    expect(OFFERED).toHaveLength(19);
    for (const { key } of OTHER_ALGORITHMS) {
      expect(screen.queryByTestId(`file-manager-${key}`)).toBeNull();
    }
  });

  it('says when the core could not write the choice, until a later write succeeds', async () => {
    const failure = 'Cannot save the file manager settings: Read-only file system (os error 30)';
    let refuse = true;
    const save = () =>
      refuse ? Promise.reject(new Error(failure)) : Promise.resolve('/home/user/x.conf');
    const { storage } = await setup({ saveFileManagerSettings: save });
    await userEvent.click(checkbox('file-manager-sha1'));
    expect(await screen.findByTestId('file-manager-error')).toHaveTextContent(
      'The file manager could not be given this choice: Cannot save the file manager settings: Read-only file system (os error 30)',
    );
    expect(storage.getItem('fileManagerAlgorithms')).toBe('sha256,sha1');
    refuse = false;
    await userEvent.click(checkbox('file-manager-sha1'));
    await waitFor(() => expect(screen.queryByTestId('file-manager-error')).not.toBeInTheDocument());
  });

  it('is reset to SHA-256 alone with the rest, and the core writes that', async () => {
    await setup({ stored: { fileManagerAlgorithms: 'md5,crc32' } });
    await userEvent.click(screen.getByTestId('reset-settings'));
    await userEvent.click(await screen.findByTestId('confirm-yes'));
    expect(checkbox('file-manager-sha256').checked).toBe(true);
    expect(checkbox('file-manager-md5').checked).toBe(false);
    expect(savedChoices()).toEqual([['sha256']]);
  });
});

describe('SettingsPage theme', () => {
  it('shows and sets the colour scheme', async () => {
    localStorage.setItem(COLOR_SCHEME_KEY, 'auto');
    await setup();
    expect(checkbox('theme-auto').checked).toBe(true);
    await userEvent.click(checkbox('theme-dark'));
    expect(checkbox('theme-dark').checked).toBe(true);
    expect(localStorage.getItem(COLOR_SCHEME_KEY)).toBe('dark');
    expect(screen.getByText('System')).toBeInTheDocument();
  });
});

describe('SettingsPage reset', () => {
  const CHANGED = {
    locale: 'fr',
    autoUpdate: 'false',
    uppercaseHashes: 'true',
    exportFormat: 'json',
    autoCalculate: 'true',
    compactResults: 'false',
    languageIndex: '3',
    sha256: 'false',
    xxh364: 'true',
  };

  it('asks first and changes nothing when the answer is No', async () => {
    const { storage } = await setup({ stored: CHANGED });
    await userEvent.click(screen.getByTestId('reset-settings'));
    expect(screen.getByTestId('reset-settings')).toHaveAttribute('data-variant', 'outline');
    const dialog = await screen.findByRole('dialog');
    expect(within(dialog).getByText(/reset all settings|réinitialiser/i)).toBeInTheDocument();
    await userEvent.click(screen.getByTestId('confirm-no'));
    expect(writes).toEqual([]);
    expect(storage.snapshot()).toMatchObject(CHANGED);
  });

  it('resets settings, then algorithms, then the colour scheme', async () => {
    localStorage.setItem(COLOR_SCHEME_KEY, 'dark');
    const { storage } = await setup({ stored: CHANGED });
    writes = [];
    await userEvent.click(screen.getByTestId('reset-settings'));
    await userEvent.click(await screen.findByTestId('confirm-yes'));

    const settingsWrites = [
      'locale=en',
      'autoUpdate=true',
      'canDragDrop=true',
      'findPublishedDigest=true',
      'showHeaderThemeButton=true',
      'showHeaderLanguageButton=true',
      'showPageHeaders=true',
      'uppercaseHashes=false',
      'exportFormat=csv',
      'autoCalculate=false',
      'compactResults=true',
      'systemKeyrings=false',
      'compareClipboard=false',
      'fileManagerAlgorithms=sha256',
    ];
    const algorithmWrites = ALL_ALGORITHMS.map(
      ({ key }) => `${key}=${DEFAULT_ALGORITHM_SELECTION[key]}`,
    );
    expect(writes).toEqual([...settingsWrites, ...algorithmWrites, `${COLOR_SCHEME_KEY}=auto`]);
    expect(storage.getItem('languageIndex')).toBeNull();

    // The interface follows at once: English, defaults on every control, dialog closed.
    expect(await screen.findByText('General')).toBeInTheDocument();
    expect(checkbox('setting-autoUpdate').checked).toBe(true);
    expect(checkbox('setting-uppercaseHashes').checked).toBe(false);
    expect(checkbox('setting-autoCalculate').checked).toBe(false);
    expect(checkbox('setting-compactResults').checked).toBe(true);
    expect(checkbox('algorithm-sha256').checked).toBe(true);
    expect(checkbox('algorithm-xxh364').checked).toBe(false);
    expect(checkbox('theme-auto').checked).toBe(true);
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
  });

  it('writes autoUpdate back even inside a sandbox', async () => {
    const { storage } = await setup({
      stored: { autoUpdate: 'false' },
      flatpak: () => Promise.resolve(true),
    });
    await userEvent.click(screen.getByTestId('reset-settings'));
    await userEvent.click(await screen.findByTestId('confirm-yes'));
    expect(storage.getItem('autoUpdate')).toBe('true');
  });
});
