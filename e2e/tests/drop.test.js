// Files dragged from another program onto the real window under the virtual display: the overlay
// while a file is over the window, several dropped files or a folder going to the many-files
// page from any page and hashed there at once (as opened paths are), a single file dropped during
// a calculation taking over, and drag-and-drop switched off in Settings.
import assert from 'node:assert/strict';
import { closeSync, ftruncateSync, mkdirSync, openSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { answerDialog, latin1Path, launch, waitFor } from '../lib/app.js';
import { startDragSource } from '../lib/mouse.js';
import { DEFAULT_TYPES, referenceDigests } from '../lib/reference-digests.js';
import {
  click,
  errorShown,
  fieldValue,
  find,
  isPresent,
  navigate,
  resultRows,
  seedStorage,
  textOf,
  waitGone,
} from '../lib/window.js';

// Inside the window, away from the navigation bar; the drag source sits to its right.
const ON_PAGE = [600, 450];

const route = (driver) => driver.executeScript('return location.pathname');

const hashedRows = (driver) =>
  driver.executeScript(
    'return document.querySelectorAll(\'[data-testid="file-row"][data-status="hashed"]\').length',
  );

describe('dropping files on the window', () => {
  let app;
  let driver;
  let files;
  let source;

  before(async () => {
    app = await launch();
    driver = app.driver;
    await driver.manage().window().setRect({ x: 0, y: 0, width: 1000, height: 800 });
    await seedStorage(driver, { autoUpdate: 'false' });
    files = ['first.txt', 'second.txt', 'third.txt'].map((name) => {
      const file = join(app.root, name);
      writeFileSync(file, `${name}\n`);
      return file;
    });
  });
  after(async () => {
    source?.stop();
    await app?.quit();
    app?.cleanup();
  });

  it('shows the overlay while files are over the window and removes it when they leave', async () => {
    source = await startDragSource(app.root, files);
    await source.pickUpAndMove(ON_PAGE);
    await find(driver, 'drop-overlay', 5000);
    await source.moveTo(source.from);
    await waitGone(driver, 'drop-overlay', 5000);
    await source.release();
    assert.equal(await fieldValue(driver, 'file-path'), '');
  });

  it('takes three dropped files to the many-files page, from the text page, and hashes them', async () => {
    await navigate(driver, 'text');
    await source.pickUpAndMove(ON_PAGE);
    await find(driver, 'drop-overlay', 5000);
    await source.release();
    await waitFor(async () => (await route(driver)) === '/files', {
      message: 'the many-files page did not show',
    });
    await waitFor(async () => (await textOf(driver, 'files-selection')) === files.join('\n'));
    assert.equal(await isPresent(driver, 'drop-overlay'), false);
    await waitFor(async () => (await hashedRows(driver)) === 3, {
      timeout: 30000,
      message: 'the dropped files were not hashed',
    });
    source.stop();
    source = null;
  });

  it('takes a dropped folder to the many-files page and hashes what it holds', async () => {
    const folder = join(app.root, 'album');
    mkdirSync(folder);
    writeFileSync(join(folder, 'a.txt'), 'a\n');
    await navigate(driver, 'file');
    source = await startDragSource(app.root, [folder]);
    await source.pickUpAndMove(ON_PAGE);
    await source.release();
    await waitFor(async () => (await route(driver)) === '/files', {
      message: 'the many-files page did not show',
    });
    await waitFor(async () => (await textOf(driver, 'files-selection')) === folder);
    await waitFor(async () => (await hashedRows(driver)) === 1, {
      timeout: 30000,
      message: 'the dropped folder was not hashed',
    });
    source.stop();
    source = null;
  });

  it('takes a file dropped during a calculation in place of the one being calculated', async () => {
    await navigate(driver, 'file');
    const big = join(app.root, 'sparse.bin');
    const fd = openSync(big, 'w');
    ftruncateSync(fd, 4 * 1024 * 1024 * 1024);
    closeSync(fd);
    answerDialog(app, 'open-answer', big);
    await click(driver, 'select-file');
    await waitFor(async () => (await fieldValue(driver, 'file-path')) === big);
    await click(driver, 'calculate-button');
    await find(driver, 'file-progress');

    source = await startDragSource(app.root, [files[1]]);
    await source.pickUpAndMove(ON_PAGE);
    await source.release();
    await waitFor(async () => (await fieldValue(driver, 'file-path')) === files[1], {
      message: 'the dropped file did not replace the running one',
    });
    await waitGone(driver, 'file-progress');
    assert.equal(await isPresent(driver, 'result-list'), false);

    // The new file calculates normally afterwards.
    await click(driver, 'calculate-button');
    await find(driver, 'result-list', 30000);
    source.stop();
    source = null;
  });

  it('takes a dropped file whose name is not UTF-8, shows it readably and hashes it', async () => {
    const latin1 = latin1Path(app.root, 'r', '.bin');
    writeFileSync(latin1.bytes, 'dropped\n');
    source = await startDragSource(app.root, [latin1.bytes]);
    await source.pickUpAndMove(ON_PAGE);
    await source.release();
    await waitFor(async () => (await fieldValue(driver, 'file-path')) === latin1.shown, {
      message: 'the dropped name did not show with a replacement character',
    });
    await click(driver, 'calculate-button');
    await find(driver, 'result-list', 30000);
    const sameBytes = join(app.root, 'dropped-copy.bin');
    writeFileSync(sameBytes, 'dropped\n');
    assert.deepEqual(await resultRows(driver), referenceDigests(sameBytes, DEFAULT_TYPES));
    assert.equal(await errorShown(driver), null);
    source.stop();
    source = null;
  });

  it('ignores files dragged over the window while drag-and-drop is off in Settings', async () => {
    await seedStorage(driver, { canDragDrop: 'false' });
    await navigate(driver, 'text');
    source = await startDragSource(app.root, [files[2]]);
    await source.pickUpAndMove(ON_PAGE);
    await driver.sleep(500);
    assert.equal(await isPresent(driver, 'drop-overlay'), false);
    await source.release();
    await driver.sleep(500);
    assert.equal(await route(driver), '/text');
    await navigate(driver, 'file');
    assert.equal(await fieldValue(driver, 'file-path'), '');
  });
});
