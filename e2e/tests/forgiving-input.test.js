// What a person hands the window, taken the way they meant it: a file buried 200 characters
// deep still shows its name, an expected hash pasted with its tag or as a line of a checksum
// file compares by its digest, a length no algorithm has is named as such, common failures
// are explained above the core's own words, and a picked file can be calculated at once.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { Key } from 'selenium-webdriver';
import { answerDialog, launch, waitFor } from '../lib/app.js';
import { rightClick } from '../lib/mouse.js';
import {
  click,
  field,
  fieldValue,
  find,
  navigate,
  resultRows,
  seedStorage,
  textOf,
  waitForDialog,
  waitForNoDialog,
} from '../lib/window.js';

// SHA-256 and MD5 of "abc" (FIPS 180-2 appendix B.1; RFC 1321 appendix A.5).
const SHA256 = 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad';
const MD5 = '900150983cd24fb0d6963f7d28e17f72';

/** Replaces what the field holds by `text`, typed, the old value selected and deleted first. */
async function retype(driver, input, text) {
  await driver.executeScript('arguments[0].select()', input);
  await input.sendKeys(Key.BACK_SPACE, ...(text === '' ? [] : [text]));
}

describe('forgiving input', () => {
  let app;
  let driver;

  before(async () => {
    app = await launch();
    driver = app.driver;
    // The default window, 960 x 560, as a first start opens it.
    await seedStorage(driver, { autoUpdate: 'false' });
  });
  after(async () => {
    await app?.quit();
    app?.cleanup();
  });

  it('shows the name of a file 200 characters deep, and the whole path on hover', async () => {
    const name = 'quarterly-report-final.pdf';
    let folder = join(app.root, 'archive');
    while (folder.length + name.length + 1 < 200) folder = join(folder, 'sub-folder');
    folder = folder.slice(0, 200 - name.length - 1);
    mkdirSync(folder, { recursive: true });
    const path = join(folder, name);
    assert.equal(path.length, 200);
    writeFileSync(path, 'abc');

    answerDialog(app, 'open-answer', path);
    await click(driver, 'select-file');
    const input = await field(driver, 'file-path');
    await waitFor(async () => (await input.getAttribute('title')) === path);
    const shown = await driver.executeScript(
      `const input = arguments[0];
       return { value: input.value, fits: input.scrollWidth <= input.clientWidth };`,
      input,
    );
    assert.ok(shown.value.endsWith(`/${name}`), shown.value);
    assert.ok(shown.value.includes('…'), shown.value);
    assert.equal(shown.fits, true, `"${shown.value}" overflows its field`);
  });

  it('explains a missing file and a folder above the core text', async () => {
    const cases = [
      {
        path: join(app.root, 'gone.iso'),
        explanation: 'The file or folder does not exist.',
        detail: 'Failed to open file: No such file or directory (os error 2)',
      },
      {
        path: app.root,
        explanation: 'This is not an ordinary file',
        detail: 'Selected path is a directory, not a file',
      },
    ];
    for (const { path, explanation, detail } of cases) {
      answerDialog(app, 'open-answer', path);
      await click(driver, 'select-file');
      await waitFor(async () => (await fieldValue(driver, 'file-path')) === path);
      await click(driver, 'calculate-button');
      await waitForDialog(driver, 'error-dialog');
      assert.ok((await textOf(driver, 'error-explanation')).startsWith(explanation));
      assert.equal(await textOf(driver, 'error-detail'), detail);
      await click(driver, 'error-dialog-ok');
      await waitForNoDialog(driver);
    }
  });

  it('compares each pasted form by its digest part', async () => {
    await navigate(driver, 'text');
    await (await field(driver, 'text-input')).sendKeys('abc');
    await click(driver, 'calculate-button');
    await find(driver, 'result-list');
    assert.equal((await resultRows(driver)).find((row) => row.type === 'SHA-256').hash, SHA256);
    await click(driver, 'compare-checkbox');
    const input = await field(driver, 'compare-input');

    const forms = [
      [`sha256:${SHA256}`, 'SHA-256'],
      [`   SHA-256: ${SHA256.toUpperCase()}   `, 'SHA-256'],
      [`${SHA256}  ubuntu-24.04.iso`, 'SHA-256'],
      [`${MD5} *ubuntu-24.04.iso`, 'MD5'],
      [`SHA256 (ubuntu-24.04.iso) = ${SHA256}`, 'SHA-256'],
      [`MD5 (a (1).txt) = ${MD5}`, 'MD5'],
    ];
    for (const [pasted, type] of forms) {
      await retype(driver, input, pasted);
      await waitFor(async () => (await textOf(driver, 'verdict')) === `Match found: ${type}`, {
        message: `"${pasted}" did not match ${type}`,
      });
    }

    // A whole checksum line through the clipboard and the field's own Paste.
    await retype(driver, input, '');
    await driver.executeAsyncScript(
      'navigator.clipboard.writeText(arguments[0]).then(() => arguments[1]())',
      `${SHA256}  notes.txt\n`,
    );
    await rightClick(driver, input);
    await click(driver, 'context-menu-paste');
    await waitFor(async () => (await textOf(driver, 'verdict')) === 'Match found: SHA-256');
  });

  it('says when a length belongs to no algorithm', async () => {
    const input = await field(driver, 'compare-input');
    await retype(driver, input, 'a1b2c3d4e5f6');
    assert.equal(
      await textOf(driver, 'compare-hint-unknown-length'),
      '12 hex characters: no algorithm has digests of this length',
    );
  });

  it('explains that the version service cannot be reached', async () => {
    // No service listens on the loopback port the test build asks.
    await navigate(driver, 'settings');
    await click(driver, 'check-updates');
    await waitForDialog(driver, 'error-dialog', 20000);
    assert.equal(
      await textOf(driver, 'error-explanation'),
      'The version service could not be reached. Check the network connection and try again later.',
    );
    assert.match(await textOf(driver, 'error-detail'), /^\w*Error: /);
    await click(driver, 'error-dialog-ok');
    await waitForNoDialog(driver);
  });

  it('calculates a picked file at once when Settings say so', async () => {
    await click(driver, 'setting-autoCalculate');
    await navigate(driver, 'file');
    const file = join(app.root, 'at-once.txt');
    writeFileSync(file, 'abc');
    answerDialog(app, 'open-answer', file);
    await click(driver, 'select-file');
    await find(driver, 'result-list', 20000);
    assert.equal((await resultRows(driver)).find((row) => row.type === 'MD5').hash, MD5);
  });
});
