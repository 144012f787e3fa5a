// The settings page in the real window: the header menu and the select switch the language, the
// dark theme applies at once, every switch and algorithm is written to local storage and found
// again after a restart, and a confirmed reset brings the defaults back.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { launch, waitFor } from '../lib/app.js';
import {
  chooseOption,
  click,
  colourScheme,
  find,
  isChecked,
  isPresent,
  keepScreenshot,
  luminance,
  navigate,
  readStorage,
  waitForDialog,
  waitForNoDialog,
  waitForText,
} from '../lib/window.js';

const GENERAL_DEFAULTS = {
  autoUpdate: true,
  canDragDrop: true,
  findPublishedDigest: true,
  showHeaderThemeButton: true,
  showHeaderLanguageButton: true,
  showPageHeaders: true,
  uppercaseHashes: false,
  compactResults: true,
  autoCalculate: false,
  compareClipboard: false,
  // In the signing keys' section.
  systemKeyrings: false,
};

// The catalogue's default selection, in catalogue order, from the page's copy of the core's rows.
const ALGORITHM_DEFAULTS = Object.fromEntries(
  JSON.parse(readFileSync(new URL('../../ui/src/lib/catalogue.json', import.meta.url), 'utf8')).map(
    (row) => [row.key, row.defaultEnabled],
  ),
);

const COLOR_SCHEME_KEY = 'mantine-color-scheme-value';

const flipped = (defaults) =>
  Object.fromEntries(Object.entries(defaults).map(([key, value]) => [key, !value]));
const asStored = (values) =>
  Object.fromEntries(Object.entries(values).map(([key, value]) => [key, String(value)]));

async function controlStates(driver) {
  const general = {};
  for (const key of Object.keys(GENERAL_DEFAULTS)) {
    general[key] = await isChecked(driver, `setting-${key}`);
  }
  const algorithms = {};
  for (const key of Object.keys(ALGORITHM_DEFAULTS)) {
    algorithms[key] = await isChecked(driver, `algorithm-${key}`);
  }
  const theme = {};
  for (const value of ['auto', 'light', 'dark']) {
    theme[value] = await isChecked(driver, `theme-${value}`);
  }
  const language = await (await find(driver, 'language-select')).getAttribute('value');
  return { general, algorithms, theme, language };
}

async function systemScheme(driver) {
  return driver.executeScript(
    'return matchMedia("(prefers-color-scheme: dark)").matches ? "dark" : "light"',
  );
}

async function documentLanguage(driver) {
  return driver.executeScript('return document.documentElement.lang');
}

describe('the settings page', () => {
  let first;
  let app;
  let storageBeforeRestart;

  before(async () => {
    first = await launch();
    app = first;
  });
  after(async () => {
    await app?.quit();
    first?.cleanup();
  });

  it('starts with the defaults and writes none of them to storage', async () => {
    const { driver } = app;
    await navigate(driver, 'settings');
    await find(driver, 'reset-settings');
    assert.deepEqual(await controlStates(driver), {
      general: GENERAL_DEFAULTS,
      algorithms: ALGORITHM_DEFAULTS,
      theme: { auto: true, light: false, dark: false },
      language: 'English',
    });
    const stored = await readStorage(driver);
    for (const key of ['locale', ...Object.keys(GENERAL_DEFAULTS), 'exportFormat', 'sha256']) {
      assert.equal(stored[key], undefined, key);
    }
    assert.equal(await documentLanguage(driver), 'en');
  });

  it('switches to Japanese from the header menu', async () => {
    const { driver } = app;
    await click(driver, 'language-button');
    await click(driver, 'language-ja');
    assert.equal(await documentLanguage(driver), 'ja');
    await waitForText(driver, '一般');
    await waitForText(driver, '巡回冗長検査 (CRC)');
    assert.equal((await readStorage(driver)).locale, 'ja');
    assert.equal(await (await find(driver, 'language-select')).getAttribute('value'), '日本語');
    await waitForNoDialog(driver);
    await keepScreenshot(driver, 'settings-ja.png');
  });

  it('switches to Ukrainian from the select', async () => {
    const { driver } = app;
    await click(driver, 'language-select');
    await chooseOption(driver, 'Українська');
    await waitForText(driver, 'Загальні');
    await waitForText(driver, 'Циклічний надлишковий код (CRC)');
    assert.equal(await documentLanguage(driver), 'uk');
    assert.equal((await readStorage(driver)).locale, 'uk');
    // The navigation bar is translated too, not only the page.
    assert.equal(await (await find(driver, 'nav-settings')).getText(), 'Налаштування');
    await waitForNoDialog(driver);
    await driver.executeScript('window.scrollTo({ top: 0, behavior: "instant" })');
    await waitFor(() => driver.executeScript('return window.scrollY === 0'));
    await keepScreenshot(driver, 'settings-uk.png');
  });

  it('applies the light and the dark theme at once', async () => {
    const { driver } = app;
    // "System" follows the web view's own preference.
    assert.equal((await colourScheme(driver)).attribute, await systemScheme(driver));

    await click(driver, 'theme-light');
    const light = await colourScheme(driver);
    assert.equal(light.attribute, 'light');
    assert.ok(luminance(light.background) > 0.8, light.background);

    await click(driver, 'theme-dark');
    const dark = await colourScheme(driver);
    assert.equal(dark.attribute, 'dark');
    assert.ok(luminance(dark.background) < 0.3, dark.background);
    assert.equal(
      await find(driver, 'theme-button').then((b) => b.getAttribute('data-scheme')),
      'dark',
    );
    assert.equal((await readStorage(driver))[COLOR_SCHEME_KEY], 'dark');
  });

  it('changes every switch and algorithm at once, on screen and in storage', async () => {
    const { driver } = app;
    for (const key of Object.keys(GENERAL_DEFAULTS)) await click(driver, `setting-${key}`);
    for (const key of Object.keys(ALGORITHM_DEFAULTS)) await click(driver, `algorithm-${key}`);

    const states = await controlStates(driver);
    assert.deepEqual(states.general, flipped(GENERAL_DEFAULTS));
    assert.deepEqual(states.algorithms, flipped(ALGORITHM_DEFAULTS));
    // The header and page switches act on the window straight away.
    assert.equal(await isPresent(driver, 'theme-button'), false);
    assert.equal(await isPresent(driver, 'language-button'), false);
    assert.equal(await isPresent(driver, 'page-header'), false);

    // Settings without a control here: the export format and a leftover legacy language index.
    await driver.executeScript(
      'localStorage.setItem("exportFormat", "json"); localStorage.setItem("languageIndex", "3");',
    );
    const stored = await readStorage(driver);
    assert.deepEqual(
      {
        ...asStored(flipped(GENERAL_DEFAULTS)),
        ...asStored(flipped(ALGORITHM_DEFAULTS)),
        locale: 'uk',
        exportFormat: 'json',
        languageIndex: '3',
        [COLOR_SCHEME_KEY]: 'dark',
      },
      stored,
    );
    storageBeforeRestart = stored;
  });

  it('finds every setting as it was left after a restart', async () => {
    await app.quit();
    app = await launch({ dataDir: first.dataDir });
    const { driver } = app;
    // The colour scheme comes back before any page is visited.
    await waitFor(async () => (await colourScheme(driver)).attribute === 'dark', {
      message: 'the dark scheme did not come back',
    });
    await navigate(driver, 'settings');
    // A stored locale wins over the legacy index, which stays until a reset.
    await waitForText(driver, 'Загальні');
    assert.deepEqual(await controlStates(driver), {
      general: flipped(GENERAL_DEFAULTS),
      algorithms: flipped(ALGORITHM_DEFAULTS),
      theme: { auto: false, light: false, dark: true },
      language: 'Українська',
    });
    assert.equal(await isPresent(driver, 'theme-button'), false);
    assert.equal(await isPresent(driver, 'language-button'), false);
    assert.equal(await isPresent(driver, 'page-header'), false);
    assert.ok(luminance((await colourScheme(driver)).background) < 0.3);
    // Starting reads storage and writes nothing back.
    assert.deepEqual(await readStorage(driver), storageBeforeRestart);
  });

  it('keeps everything when the reset is answered No', async () => {
    const { driver } = app;
    await click(driver, 'reset-settings');
    await waitForDialog(driver, 'confirm-dialog');
    await click(driver, 'confirm-no');
    await waitForNoDialog(driver);
    assert.deepEqual(await readStorage(driver), storageBeforeRestart);
    assert.equal(await isChecked(driver, 'theme-dark'), true);
  });

  it('brings back every default when the reset is confirmed', async () => {
    const { driver } = app;
    await click(driver, 'reset-settings');
    await waitForDialog(driver, 'confirm-dialog');
    await click(driver, 'confirm-yes');
    await waitForNoDialog(driver);
    await waitForText(driver, 'General');
    assert.equal(await documentLanguage(driver), 'en');
    assert.deepEqual(await controlStates(driver), {
      general: GENERAL_DEFAULTS,
      algorithms: ALGORITHM_DEFAULTS,
      theme: { auto: true, light: false, dark: false },
      language: 'English',
    });
    assert.equal((await colourScheme(driver)).attribute, await systemScheme(driver));
    assert.equal(await isPresent(driver, 'theme-button'), true);
    assert.equal(await isPresent(driver, 'language-button'), true);
    assert.equal(await isPresent(driver, 'page-header'), true);
    // Defaults are written as values, and the legacy index is gone.
    assert.deepEqual(await readStorage(driver), {
      locale: 'en',
      ...asStored(GENERAL_DEFAULTS),
      exportFormat: 'csv',
      fileManagerAlgorithms: 'sha256',
      ...asStored(ALGORITHM_DEFAULTS),
      [COLOR_SCHEME_KEY]: 'auto',
    });
  });
});
