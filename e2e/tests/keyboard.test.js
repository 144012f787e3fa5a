// The window driven from the keyboard: Enter and Space on the path field open the file dialog,
// Ctrl+O chooses a file from any page, Ctrl+Enter calculates on both pages, the focus lands on
// the results when a calculation ends, Escape cancels a running one, F1 opens the help, Ctrl+A
// outside a field selects nothing, and the text area's own menu offers Cut and Select all and
// gives the focus back when Escape closes it.
import assert from 'node:assert/strict';
import { execSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { Key } from 'selenium-webdriver';
import { answerDialog, launch, readDialogFile, waitFor } from '../lib/app.js';
import { rightClick } from '../lib/mouse.js';
import {
  click,
  field,
  fieldValue,
  find,
  isPresent,
  navigate,
  readPageClipboard,
  seedStorage,
  textOf,
  waitGone,
} from '../lib/window.js';

/** Presses keys where the focus is, the modifiers held, as a user does on the keyboard. */
async function press(driver, key, modifiers = []) {
  let actions = driver.actions();
  for (const modifier of modifiers) actions = actions.keyDown(modifier);
  actions = actions.sendKeys(key);
  for (const modifier of [...modifiers].reverse()) actions = actions.keyUp(modifier);
  await actions.perform();
}

/** The test id of the focused element, or of the nearest element around it that has one. */
const focusedId = (driver) =>
  driver.executeScript(
    `const el = document.activeElement;
     if (!el || el === document.body) return 'body';
     return el.closest('[data-testid]')?.dataset.testid ?? el.tagName;`,
  );

/** The file page's path field's value, or null while the page is not shown. */
const shownPath = (driver) =>
  driver.executeScript(
    'return document.querySelector(\'[data-testid="file-path"]\')?.value ?? null',
  );

/** A right click on the middle of a field, brought into view first. */
async function rightClickInView(driver, element) {
  await driver.executeScript("arguments[0].scrollIntoView({ block: 'center' })", element);
  await rightClick(driver, element);
}

/** Whether the focused element lies inside the element with the test id. */
const focusWithin = (driver, id) =>
  driver.executeScript(
    `const box = document.querySelector('[data-testid="' + arguments[0] + '"]');
     return !!box && box !== document.activeElement && box.contains(document.activeElement);`,
    id,
  );

describe('the keyboard', () => {
  let app;
  let driver;
  let small;
  let other;
  let big;

  before(async () => {
    app = await launch();
    driver = app.driver;
    await driver.manage().window().setRect({ x: 0, y: 0, width: 1100, height: 800 });
    await seedStorage(driver, { autoUpdate: 'false' });
    small = join(app.root, 'notes.txt');
    other = join(app.root, 'other.txt');
    writeFileSync(small, 'abc');
    writeFileSync(other, 'def');
    // Sparse, so it costs no disk, yet hashing it keeps the engine busy for seconds.
    big = join(app.root, 'disk.img');
    execSync(`truncate -s 4G '${big}'`);
  });
  after(async () => {
    await app?.quit();
    app?.cleanup();
  });

  it('opens the file dialog with Enter and with Space on the path field', async () => {
    await (await field(driver, 'file-path')).click();
    // The click itself opens a dialog, dismissed here; the focus stays on the field.
    await waitFor(async () => (await focusedId(driver)) === 'file-path');
    answerDialog(app, 'open-answer', small);
    await press(driver, Key.ENTER);
    await waitFor(async () => (await shownPath(driver)) === small);
    answerDialog(app, 'open-answer', other);
    await press(driver, Key.SPACE);
    await waitFor(async () => (await shownPath(driver)) === other);
  });

  it('puts the focus on the results after a click on Calculate, too', async () => {
    await click(driver, 'calculate-button');
    await find(driver, 'result-list');
    await waitFor(async () => (await focusedId(driver)) === 'results-region', {
      message: 'the focus did not land on the results',
    });
  });

  it('calculates with Ctrl+Enter and puts the focus on the results, where Tab goes on', async () => {
    // Away from the results, so the focus seen there below is the new run's doing.
    await driver.executeScript('document.activeElement.blur()');
    await press(driver, Key.ENTER, [Key.CONTROL]);
    await find(driver, 'result-list');
    await waitFor(async () => (await focusedId(driver)) === 'results-region', {
      message: 'the focus did not land on the results',
    });
    await press(driver, Key.TAB);
    assert.equal(await focusWithin(driver, 'result-list'), true, await focusedId(driver));
  });

  it('chooses a file with Ctrl+O from another page, showing the file page', async () => {
    await navigate(driver, 'settings');
    await find(driver, 'reset-settings');
    await driver.executeScript('document.activeElement.blur()');
    answerDialog(app, 'open-answer', small);
    await press(driver, 'o', [Key.CONTROL]);
    await waitFor(() => driver.executeScript('return location.pathname === "/file"'));
    await waitFor(async () => (await shownPath(driver)) === small);
    assert.equal(await isPresent(driver, 'result-list'), false);
  });

  it('cancels a running calculation with Escape and puts the focus back on Calculate', async () => {
    answerDialog(app, 'open-answer', big);
    await press(driver, 'o', [Key.CONTROL]);
    await waitFor(async () => (await shownPath(driver)) === big);
    await press(driver, Key.ENTER, [Key.CONTROL]);
    await find(driver, 'file-progress');
    await press(driver, Key.ESCAPE);
    await waitGone(driver, 'file-progress', 20000);
    assert.equal(await isPresent(driver, 'result-list'), false);
    await waitFor(async () => (await focusedId(driver)) === 'calculate-button');
  });

  it("opens the page's own dialog with Ctrl+O on Many files and Verify, and starts the work", async () => {
    await navigate(driver, 'files');
    await find(driver, 'choose-folder');
    await driver.executeScript('document.activeElement.blur()');
    answerDialog(app, 'open-answer', small);
    await press(driver, 'o', [Key.CONTROL]);
    await waitFor(
      async () => (await textOf(driver, 'count-hashed').catch(() => '')) === '1 hashed',
    );
    assert.equal(readDialogFile(app, 'open-request'), '1 0\n');
    await waitFor(async () => (await focusedId(driver)) === 'files-results');

    const list = join(app.root, 'SHA256SUMS');
    execSync('sha256sum notes.txt > SHA256SUMS', { cwd: app.root });
    await navigate(driver, 'verify');
    await find(driver, 'choose-checksum-list');
    await driver.executeScript('document.activeElement.blur()');
    answerDialog(app, 'open-answer', list);
    await press(driver, 'o', [Key.CONTROL]);
    await find(driver, 'verify-all-good', 20000);
    assert.equal(await textOf(driver, 'verify-list-path'), list);
    await waitFor(async () => (await focusedId(driver)) === 'verify-results');
    await navigate(driver, 'file');
  });

  it('opens the help document with F1', async () => {
    await press(driver, Key.F1);
    await waitFor(() => /\/docs\/help\.pdf$/m.test(readDialogFile(app, 'opened') ?? ''), {
      message: 'F1 did not open the help document',
    });
  });

  it('selects nothing with Ctrl+A outside a field', async () => {
    await driver.executeScript('document.activeElement.blur(); getSelection().removeAllRanges()');
    await press(driver, 'a', [Key.CONTROL]);
    assert.equal(await driver.executeScript('return getSelection().toString()'), '');
  });

  it('calculates the text with Ctrl+Enter in the text area', async () => {
    await navigate(driver, 'text');
    const area = await field(driver, 'text-input');
    await area.sendKeys('abc');
    await press(driver, Key.ENTER, [Key.CONTROL]);
    await find(driver, 'result-list');
    // Ctrl+Enter added no line to the text.
    assert.equal(await fieldValue(driver, 'text-input'), 'abc');
    await waitFor(async () => (await focusedId(driver)) === 'results-region');
  });

  it("closes the text area's menu with Escape and gives the focus back to the text area", async () => {
    const area = await field(driver, 'text-input');
    await rightClickInView(driver, area);
    await find(driver, 'context-menu');
    await press(driver, Key.ESCAPE);
    await waitGone(driver, 'context-menu');
    assert.equal(await focusedId(driver), 'text-input');
    assert.equal(await fieldValue(driver, 'text-input'), 'abc');
  });

  it('selects all and cuts through the menu', async () => {
    const area = await field(driver, 'text-input');
    await rightClickInView(driver, area);
    await click(driver, 'context-menu-select-all');
    await waitFor(() =>
      driver.executeScript(
        'const a = arguments[0]; return a.selectionStart === 0 && a.selectionEnd === a.value.length;',
        area,
      ),
    );
    await rightClickInView(driver, area);
    await click(driver, 'context-menu-cut');
    await waitFor(async () => (await fieldValue(driver, 'text-input')) === '');
    assert.deepEqual(await readPageClipboard(driver), { text: 'abc' });
  });
});
