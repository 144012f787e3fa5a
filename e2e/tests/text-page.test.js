// The text page's road in the real window: a typed text of two lines hashed like the system's
// tools do, compared, exported in every format byte for byte, copied and pasted through the
// page's own menu, the empty text hashed too; and the narrow window with its burger menu.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { Key } from 'selenium-webdriver';
import { answerDialog, launch, waitFor } from '../lib/app.js';
import { EXPECTED_EXPORT } from '../lib/expected-exports.js';
import { mouseClick, rightClick } from '../lib/mouse.js';
import { DEFAULT_TYPES, referenceDigests } from '../lib/reference-digests.js';
import {
  click,
  errorShown,
  field,
  fieldValue,
  find,
  isPresent,
  keepScreenshot,
  navigate,
  readPageClipboard,
  resultRows,
  seedStorage,
  textOf,
  waitGone,
} from '../lib/window.js';

const FIRST_LINE = 'Grüße aus Tarnvell – ½ €';
const SECOND_LINE = 'second line, "quoted" & <tagged>';
const TYPED = `${FIRST_LINE}\n${SECOND_LINE}`;

const isShown = (driver, id) =>
  driver.executeScript(
    `const el = document.querySelector('[data-testid="' + arguments[0] + '"]');
     if (!el) return false;
     const r = el.getBoundingClientRect();
     return r.width > 0 && r.height > 0 && r.right > 0 && r.left < innerWidth;`,
    id,
  );

describe('the text page', () => {
  let app;
  let driver;
  let results;

  /** The digests the system's tools give for these bytes. */
  const reference = (content) => {
    const file = join(app.root, 'reference.txt');
    writeFileSync(file, content);
    return referenceDigests(file, DEFAULT_TYPES);
  };

  before(async () => {
    app = await launch();
    driver = app.driver;
    await driver.manage().window().setRect({ x: 0, y: 0, width: 1100, height: 800 });
    await seedStorage(driver, { autoUpdate: 'false' });
    await navigate(driver, 'text');
  });
  after(async () => {
    await app?.quit();
    app?.cleanup();
  });

  it('hashes a typed text of two lines exactly as typed, like the system tools', async () => {
    const area = await field(driver, 'text-input');
    await area.sendKeys(FIRST_LINE, Key.ENTER, SECOND_LINE);
    assert.equal(await fieldValue(driver, 'text-input'), TYPED);
    await click(driver, 'calculate-button');
    await find(driver, 'result-list');
    results = await resultRows(driver);
    assert.deepEqual(results, reference(TYPED));
    // Neither statistics nor the malware-scan lookup belong to a text.
    for (const id of [
      'stat-size',
      'stat-time',
      'stat-rate',
      'virustotal-button',
      'file-progress',
    ]) {
      assert.equal(await isPresent(driver, id), false, id);
    }
  });

  it('compares an expected hash: a match and a mismatch', async () => {
    const md5 = results.find((row) => row.type === 'MD5').hash;
    await click(driver, 'compare-checkbox');
    const input = await field(driver, 'compare-input');
    await input.sendKeys(md5);
    await waitFor(async () => (await textOf(driver, 'verdict')) === 'Match found: MD5');
    await driver.executeScript('document.activeElement.blur(); window.scrollTo(0, 0)');
    await keepScreenshot(driver, 'text-hash.png');

    await input.sendKeys('0');
    await waitFor(async () =>
      (await textOf(driver, 'verdict')).startsWith('No matching hash found'),
    );
    await input.sendKeys(Key.BACK_SPACE);
    await waitFor(async () => (await textOf(driver, 'verdict')) === 'Match found: MD5');
  });

  it('exports each format byte for byte, the texts escaped as each format needs', async () => {
    for (const format of ['csv', 'json', 'html', 'txt']) {
      const target = join(app.root, `text-export.${format}`);
      answerDialog(app, 'save-answer', target);
      await click(driver, 'export-menu-toggle');
      await click(driver, `export-format-${format}`);
      await waitFor(() => existsSync(target), { message: `no ${format} file written` });
      assert.equal(readFileSync(target, 'utf8'), EXPECTED_EXPORT[format](results), format);
    }
    assert.equal(await errorShown(driver), null);
  });

  it('copies a selection and pastes at the caret through its own context menu', async () => {
    const area = await field(driver, 'text-input');
    const selection = () =>
      driver.executeScript(
        'const a = arguments[0]; return [a.selectionStart, a.selectionEnd];',
        area,
      );
    // A double click selects the first word; a right click inside a selection keeps it.
    const onFirstWord = [24, 16];
    await mouseClick(driver, area, { count: 2, offset: onFirstWord });
    const [start, end] = await selection();
    const word = TYPED.slice(start, end);
    assert.equal(word, FIRST_LINE.split(' ')[0]);
    await rightClick(driver, area, onFirstWord);
    await click(driver, 'context-menu-copy');
    await waitFor(async () => (await readPageClipboard(driver)).text === word, {
      message: 'the selection did not reach the clipboard',
    });

    // A right click elsewhere moves the caret there; Paste inserts the clipboard text at it.
    const startOfSecondLine = [8, 38];
    await rightClick(driver, area, startOfSecondLine);
    const [caret, caretEnd] = await selection();
    assert.equal(caret, caretEnd);
    await click(driver, 'context-menu-paste');
    const expected = TYPED.slice(0, caret) + word + TYPED.slice(caret);
    await waitFor(async () => (await fieldValue(driver, 'text-input')) === expected, {
      message: `the clipboard text was not inserted at ${caret}`,
    });
    await waitGone(driver, 'result-list');
    await waitGone(driver, 'verdict');
  });

  it('removes the results as soon as the text changes, and hashes the empty text', async () => {
    await click(driver, 'calculate-button');
    await find(driver, 'result-list');
    await (await field(driver, 'text-input')).sendKeys('!');
    await waitGone(driver, 'result-list');

    await click(driver, 'compare-checkbox');
    await click(driver, 'clear-button');
    assert.equal(await fieldValue(driver, 'text-input'), '');
    await click(driver, 'calculate-button');
    await find(driver, 'result-list');
    assert.deepEqual(await resultRows(driver), reference(''));
  });

  it('hides the navigation below the small width until the burger opens it', async () => {
    await driver.manage().window().setRect({ x: 0, y: 0, width: 600, height: 700 });
    await waitFor(() => isShown(driver, 'nav-burger'), { message: 'no burger in a narrow window' });
    await waitFor(async () => !(await isShown(driver, 'nav-settings')), {
      message: 'the navigation is shown in a narrow window',
    });
    await click(driver, 'nav-burger');
    await waitFor(() => isShown(driver, 'nav-settings'), {
      message: 'the burger did not open the menu',
    });
    await driver.sleep(400); // the bar slides in
    await keepScreenshot(driver, 'narrow.png');

    await navigate(driver, 'file');
    await waitFor(async () => !(await isShown(driver, 'nav-settings')), {
      message: 'choosing a page did not close the menu',
    });
    await driver.manage().window().setRect({ x: 0, y: 0, width: 1100, height: 800 });
  });
});
