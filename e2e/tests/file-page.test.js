// The file page's whole road in the real window, on a file of 300 MiB: chosen through the open
// dialog, progress moving, cancelled, calculated again while the user visits Settings, digests
// equal to the system's own tools, compared, looked up on VirusTotal, exported in every format
// byte for byte, and copied onto the clipboard and pasted into the text page.
import assert from 'node:assert/strict';
import { execSync } from 'node:child_process';
import { copyFileSync, existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { Key } from 'selenium-webdriver';
import { answerDialog, latin1Path, launch, readDialogFile, waitFor } from '../lib/app.js';
import { EXPECTED_EXPORT, proposedExportName } from '../lib/expected-exports.js';
import { rightClick } from '../lib/mouse.js';
import { DEFAULT_TYPES, referenceDigests } from '../lib/reference-digests.js';
import {
  click,
  errorShown,
  field,
  fieldValue,
  find,
  isEnabled,
  isPresent,
  keepScreenshot,
  navigate,
  RESULT_ROW,
  readPageClipboard,
  resultRows,
  seedStorage,
  textOf,
  waitGone,
} from '../lib/window.js';

const SIZE_MIB = 300;

const verdictMatched = (driver) =>
  driver.executeScript(
    'return document.querySelector(\'[data-testid="verdict"]\')?.dataset.matched ?? null',
  );

const matchedRows = (driver) =>
  driver.executeScript(
    `return [...document.querySelectorAll(${RESULT_ROW})]
       .filter((card) => card.querySelector('[data-testid="match-badge"]'))
       .map((card) => card.dataset.algorithm);`,
  );

const progressValue = (driver) =>
  driver.executeScript(`
    const bar = document.querySelector('[data-testid="progress-bar"] [role="progressbar"]');
    return bar ? Number(bar.getAttribute('aria-valuenow')) : null;`);

/** Waits until the progress bar has moved past `above` and answers the value seen. */
const progressPast = (driver, above, timeout = 20000) =>
  waitFor(
    async () => {
      const value = await progressValue(driver);
      return value !== null && value > above ? value : null;
    },
    { timeout, interval: 50, message: `the progress did not move past ${above}` },
  );

describe('the file page on a large file', () => {
  let app;
  let driver;
  let big;
  let results;

  before(async () => {
    app = await launch();
    driver = app.driver;
    await driver.manage().window().setRect({ x: 0, y: 0, width: 1100, height: 800 });
    // No update check: a dialog of its own would cover the page in the screenshots.
    await seedStorage(driver, { autoUpdate: 'false' });
    big = join(app.root, 'backup-2026.tar');
    execSync(`head -c ${SIZE_MIB}M /dev/urandom > '${big}'`);
  });
  after(async () => {
    await app?.quit();
    app?.cleanup();
  });

  it('starts empty, and takes the path the open dialog answers; a dismissed dialog keeps it', async () => {
    assert.equal(await fieldValue(driver, 'file-path'), '');
    assert.equal(await isEnabled(driver, 'calculate-button'), false);
    assert.equal(await isPresent(driver, 'clear-button'), false);

    answerDialog(app, 'open-answer', big);
    await click(driver, 'select-file');
    await waitFor(async () => (await fieldValue(driver, 'file-path')) === big);
    assert.equal(await isEnabled(driver, 'calculate-button'), true);

    answerDialog(app, 'open-answer', null);
    await click(driver, 'file-path');
    await click(driver, 'select-file');
    await driver.sleep(300);
    assert.equal(await fieldValue(driver, 'file-path'), big);
  });

  it('shows the progress moving and returns to the action row without results when cancelled', async () => {
    await click(driver, 'calculate-button');
    await find(driver, 'file-progress');
    assert.equal(await isEnabled(driver, 'file-path'), false);
    const first = await progressPast(driver, 0);
    const later = await progressPast(driver, first);
    assert.ok(later < 100, `still running at ${later}%`);
    const bytes = await textOf(driver, 'progress-bytes');
    assert.match(bytes, new RegExp(` / ${SIZE_MIB} MB$`));

    await click(driver, 'cancel-button');
    await waitGone(driver, 'file-progress');
    assert.equal(await isPresent(driver, 'result-list'), false);
    assert.equal(await textOf(driver, 'cancelled-note'), 'Cancelled');
    assert.equal(await errorShown(driver), null);
    assert.equal(await fieldValue(driver, 'file-path'), big);
    assert.equal(await isEnabled(driver, 'calculate-button'), true);
  });

  it('keeps calculating while the user visits Settings, then shows the digests the system tools give', async () => {
    await click(driver, 'calculate-button');
    const before = await progressPast(driver, 0);
    await navigate(driver, 'settings');
    await find(driver, 'theme-light');
    await navigate(driver, 'file');
    await find(driver, 'file-progress');
    await progressPast(driver, before);

    await find(driver, 'result-list', 120000);
    results = await resultRows(driver);
    assert.deepEqual(
      results.map((row) => row.type),
      DEFAULT_TYPES,
    );
    assert.deepEqual(results, referenceDigests(big, DEFAULT_TYPES));
    assert.equal(await textOf(driver, 'stat-size'), `${SIZE_MIB} MB`);
    assert.match(await textOf(driver, 'stat-time'), /^\d+(\.\d+)? s$/);
    assert.match(await textOf(driver, 'stat-rate'), /^\d+(\.\d+)? MB\/s$/);
  });

  it('compares an expected hash: a match marks its row, one changed digit finds none', async () => {
    const sha256 = results.find((row) => row.type === 'SHA-256').hash;
    await click(driver, 'compare-checkbox');
    const input = await field(driver, 'compare-input');
    await input.sendKeys(sha256.toUpperCase());
    const verdict = await find(driver, 'verdict');
    assert.equal(await verdict.getAttribute('data-matched'), 'true');
    assert.equal(await textOf(driver, 'verdict'), 'Match found: SHA-256');
    assert.deepEqual(await matchedRows(driver), ['SHA-256']);
    await driver.executeScript('document.activeElement.blur(); window.scrollTo(0, 0)');
    await keepScreenshot(driver, 'file-hash.png');

    const last = sha256.at(-1).toUpperCase();
    await input.sendKeys(Key.BACK_SPACE, last === '0' ? '1' : '0');
    await waitFor(async () => (await verdictMatched(driver)) === 'false');
    // Of the nineteen's four 64-digit algorithms only SHA3-256 is off by default; the other
    // tools' 64-digit ones stay off until Settings turns them on, so they are named too.
    assert.equal(
      await textOf(driver, 'verdict'),
      'No matching hash found\nDisabled in Settings: SHA3-256, BLAKE2b-256, SHA-512/256, SM3',
    );
    assert.deepEqual(await matchedRows(driver), []);

    // Unticked, the verdict goes; ticked again, the expected hash is still there.
    await click(driver, 'compare-checkbox');
    await waitGone(driver, 'verdict');
    await click(driver, 'compare-checkbox');
    await waitFor(async () => (await verdictMatched(driver)) === 'false');
    await (await field(driver, 'compare-input')).sendKeys(Key.BACK_SPACE, last);
    await waitFor(async () => (await verdictMatched(driver)) === 'true');
  });

  it('shows the results in the dark scheme too', async () => {
    await click(driver, 'theme-button');
    await waitFor(() =>
      driver.executeScript('return document.documentElement.dataset.mantineColorScheme === "dark"'),
    );
    await driver.executeScript('document.activeElement.blur(); window.scrollTo(0, 0)');
    await keepScreenshot(driver, 'file-hash-dark.png');
    await click(driver, 'theme-button');
    await click(driver, 'compare-checkbox');
    await waitGone(driver, 'verdict');
  });

  it('hands the VirusTotal report address of the SHA-256 digest to the opener', async () => {
    const sha256 = results.find((row) => row.type === 'SHA-256').hash;
    await click(driver, 'virustotal-button');
    await waitFor(() => readDialogFile(app, 'opened')?.includes(sha256));
    assert.equal(
      readDialogFile(app, 'opened').trim().split('\n').at(-1),
      `https://www.virustotal.com/gui/file/${sha256}`,
    );
  });

  it('exports each format through the save dialog, byte for byte', async () => {
    const labels = { csv: 'CSV', json: 'JSON', html: 'HTML', txt: 'Text' };
    for (const format of ['csv', 'json', 'html', 'txt']) {
      const target = join(app.root, `export.${format}`);
      answerDialog(app, 'save-answer', target);
      await click(driver, 'export-menu-toggle');
      await click(driver, `export-format-${format}`);
      await waitFor(() => existsSync(target), { message: `no ${format} file written` });
      await find(driver, 'export-button').then((button) =>
        waitFor(() => button.getAttribute('data-exported').then((v) => v === 'true')),
      );
      assert.equal(readFileSync(target, 'utf8'), EXPECTED_EXPORT[format](results), format);
      assert.deepEqual(readDialogFile(app, 'save-request').trim().split('\n'), [
        proposedExportName(format),
        labels[format],
        format,
      ]);
      assert.equal(await textOf(driver, 'export-button'), `Export (${format.toUpperCase()})`);
    }
    assert.deepEqual(
      readdirSync(app.root).filter((name) => name.startsWith('.tarnvell-')),
      [],
      'a temporary export file was left behind',
    );
  });

  it('exports the digests in capitals while the upper-case switch is on; a dismissed dialog writes nothing', async () => {
    const target = join(app.root, 'upper.txt');
    answerDialog(app, 'save-answer', target);
    await click(driver, 'uppercase-toggle');
    try {
      await click(driver, 'export-button');
      await waitFor(() => existsSync(target));
      const upper = results.map(({ type, hash }) => ({ type, hash: hash.toUpperCase() }));
      assert.equal(readFileSync(target, 'utf8'), EXPECTED_EXPORT.txt(upper));
    } finally {
      await click(driver, 'uppercase-toggle');
    }

    answerDialog(app, 'save-answer', null);
    answerDialog(app, 'save-request', null);
    await waitFor(
      async () => !(await (await find(driver, 'export-button')).getAttribute('data-exported')),
      {
        timeout: 5000,
      },
    );
    const filesBefore = readdirSync(app.root).sort();
    await click(driver, 'export-button');
    await waitFor(() => readDialogFile(app, 'save-request') !== null, {
      message: 'no save dialog',
    });
    await waitFor(async () => isEnabled(driver, 'export-button'));
    assert.deepEqual(readdirSync(app.root).sort(), filesBefore);
    assert.equal(await (await find(driver, 'export-button')).getAttribute('data-exported'), null);
    assert.equal(await errorShown(driver), null);
  });

  it('copies all digests to the clipboard, and Paste on the text page puts them in the text area', async () => {
    const lines = results.map(({ type, hash }) => `${type}: ${hash}`).join('\n');
    await click(driver, 'copy-all');
    await waitFor(async () =>
      (await find(driver, 'copy-all')).getAttribute('data-copied').then((v) => v === 'true'),
    );
    assert.deepEqual(await readPageClipboard(driver), { text: lines });

    await navigate(driver, 'text');
    const area = await field(driver, 'text-input');
    await rightClick(driver, area);
    await click(driver, 'context-menu-paste');
    await waitFor(async () => (await fieldValue(driver, 'text-input')) === lines, {
      message: 'the pasted digests did not reach the text area',
    });

    // The file page kept its results while the text page was shown.
    await navigate(driver, 'file');
    await find(driver, 'result-list');
    assert.deepEqual(await resultRows(driver), results);
  });

  it('takes a name that is not UTF-8 from the dialog, shows it readably, hashes it and exports beside it', async () => {
    const latin1 = latin1Path(app.root, 'caf', '.bin');
    writeFileSync(latin1.bytes, 'a name of Latin-1 bytes\n');
    const sameBytes = join(app.root, 'latin1-copy.bin');
    copyFileSync(latin1.bytes, sameBytes);

    answerDialog(app, 'open-answer', latin1.bytes);
    await click(driver, 'select-file');
    await waitFor(async () => (await fieldValue(driver, 'file-path')) === latin1.shown, {
      message: 'the name did not show with a replacement character',
    });
    await click(driver, 'calculate-button');
    await find(driver, 'result-list', 30000);
    const rows = await resultRows(driver);
    assert.deepEqual(rows, referenceDigests(sameBytes, DEFAULT_TYPES));
    assert.equal(await errorShown(driver), null);

    const target = latin1Path(app.root, 'export-', '.txt');
    answerDialog(app, 'save-answer', target.bytes);
    await click(driver, 'export-menu-toggle');
    await click(driver, 'export-format-txt');
    await waitFor(() => existsSync(target.bytes), { message: 'no export beside the Latin-1 name' });
    assert.equal(readFileSync(target.bytes, 'utf8'), EXPECTED_EXPORT.txt(rows));
    assert.equal(await errorShown(driver), null);
  });
});
