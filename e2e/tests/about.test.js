// The about page in the real window: the running version in the about text, and the licence and
// web-site buttons handing their links to the opener, once per click even when clicked twice.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { invoke, launch, PROJECT_VERSION, readDialogFile, waitFor } from '../lib/app.js';
import { click, find, navigate, openDialogs, textOf } from '../lib/window.js';

// The links the test build names (Makefile TEST_CMAKE_FLAGS).
const LICENSE_URL = 'https://maker.test/licenses/gpl-3.0.pdf';
const WEBSITE_URL = 'https://maker.test/';

const openedLines = (app) => (readDialogFile(app, 'opened') ?? '').split('\n').filter(Boolean);

describe('the about page', () => {
  let app;
  before(async () => {
    app = await launch();
  });
  after(async () => {
    await app?.quit();
    app?.cleanup();
  });

  it("shows the running version with the text's empty lines kept", async () => {
    const { driver } = app;
    await navigate(driver, 'about');
    const about = await find(driver, 'about-version');
    assert.deepEqual(await invoke(driver, 'plugin:app|version', {}), { value: PROJECT_VERSION });
    assert.equal(
      await textOf(driver, about),
      'Tarnvell calculates and compares hashes of files and text.\n\n' +
        `License: GPLv3\nVersion: ${PROJECT_VERSION}\n\nCopyright © 2026 Bramwick`,
    );
  });

  it('hands the licence link to the opener', async () => {
    await click(app.driver, 'about-license');
    await waitFor(() => openedLines(app).length === 1, { message: 'nothing was opened' });
    assert.deepEqual(openedLines(app), [LICENSE_URL]);
    assert.deepEqual(await openDialogs(app.driver), []);
  });

  it('opens the web site once for two clicks in a row', async () => {
    const button = await find(app.driver, 'about-website');
    await app.driver.executeScript('arguments[0].click(); arguments[0].click();', button);
    await waitFor(() => openedLines(app).length === 2, { message: 'the web site was not opened' });
    // Give a second hand-over the time to arrive, should there be one.
    await sleep(500);
    assert.deepEqual(openedLines(app), [LICENSE_URL, WEBSITE_URL]);
  });
});
