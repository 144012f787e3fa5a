// The many-files page in the real window: a folder of a few hundred files chosen through the
// scripted folder dialog, the rows streamed in with identical files marked and one file that
// fails in the middle, a SHA256SUMS saved beside them that sha256sum -c accepts, an SFV list that
// leaves out the names it cannot hold and says which, and a cancel that keeps the rows already
// finished.
import assert from 'node:assert/strict';
import { execFileSync, execSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { answerDialog, launch, readDialogFile, waitFor } from '../lib/app.js';
import {
  chooseOption,
  click,
  find,
  isEnabled,
  isPresent,
  keepScreenshot,
  navigate,
  seedStorage,
  textOf,
  waitGone,
} from '../lib/window.js';

const sha256 = (file) => execFileSync('sha256sum', [file]).toString().split(' ')[0];

/** The rows on screen as {path, status, group, digest}. */
const shownRows = (driver) =>
  driver.executeScript(`
    return [...document.querySelectorAll('[data-testid="file-row"]')].map((row) => ({
      path: row.querySelector('[data-testid="file-row-path"]').textContent,
      status: row.dataset.status,
      group: row.dataset.group ?? null,
      digest: row.querySelector('[data-testid="file-row-digest"]')?.textContent ?? null,
    }));`);

/** A photo folder: 12 albums of 25 pictures, three of them copied. */
function makePhotos(root) {
  const photos = join(root, 'photos');
  for (let album = 1; album <= 12; album += 1) {
    const dir = join(photos, `2026-${String(album).padStart(2, '0')} album`);
    mkdirSync(dir, { recursive: true });
    for (let picture = 1; picture <= 25; picture += 1) {
      const bytes = Buffer.alloc(1000 + album * 97 + picture * 13, `${album}/${picture}`);
      writeFileSync(join(dir, `IMG_${String(album * 100 + picture).padStart(4, '0')}.jpg`), bytes);
    }
  }
  // Copies sort right before their originals, so the first rows show identical pairs.
  for (const name of ['IMG_0101', 'IMG_0102', 'IMG_0103']) {
    const original = readFileSync(join(photos, '2026-01 album', `${name}.jpg`));
    writeFileSync(join(photos, '2026-01 album', `${name} (copy).jpg`), original);
  }
  writeFileSync(join(photos, 'notes.txt'), 'Trip to the coast\n');
  // Reading its own memory at offset 0 fails with an I/O error: a file that fails in the middle.
  symlinkSync('/proc/self/mem', join(photos, 'm unreadable'));
  return photos;
}

describe('the many-files page on a folder', () => {
  let app;
  let driver;
  let photos;

  before(async () => {
    app = await launch();
    driver = app.driver;
    await driver.manage().window().setRect({ x: 0, y: 0, width: 1100, height: 800 });
    await seedStorage(driver, { autoUpdate: 'false' });
    photos = makePhotos(app.root);
  });
  after(async () => {
    await app?.quit();
    app?.cleanup();
  });

  it('takes a folder from the folder dialog and streams its rows in byte order', async () => {
    await navigate(driver, 'files');
    answerDialog(app, 'open-answer', photos);
    await click(driver, 'choose-folder');
    await waitFor(async () => (await textOf(driver, 'files-selection')) === photos);
    assert.equal(readDialogFile(app, 'open-request'), '1 1\n');

    await click(driver, 'files-calculate-button');
    await find(driver, 'file-table', 20000);
    await waitGone(driver, 'files-progress', 60000);

    assert.equal(await textOf(driver, 'count-hashed'), '304 hashed');
    assert.equal(await textOf(driver, 'count-identical'), '6 identical');
    assert.equal(await textOf(driver, 'count-failed'), '1 failed');
    const rows = await shownRows(driver);
    assert.ok(rows.length > 10, 'the first rows are drawn');
    assert.deepEqual(
      rows.slice(0, 4).map((row) => row.path),
      [
        '2026-01 album/IMG_0101 (copy).jpg',
        '2026-01 album/IMG_0101.jpg',
        '2026-01 album/IMG_0102 (copy).jpg',
        '2026-01 album/IMG_0102.jpg',
      ],
    );
    // A group's number is given when its second file finishes, which the two threads decide: each
    // copy shares its original's group, and the three groups differ.
    const groups = [rows[0].group, rows[2].group, rows[4].group];
    assert.ok(
      groups.every((group) => group !== null),
      'every copy is in a group',
    );
    assert.equal(rows[1].group, rows[0].group);
    assert.equal(rows[3].group, rows[2].group);
    assert.equal(rows[5].group, rows[4].group);
    assert.equal(new Set(groups).size, 3);
    assert.equal(rows[1].digest, sha256(join(photos, '2026-01 album', 'IMG_0101.jpg')));
    assert.equal(rows[6].group, null);
    assert.equal(await isPresent(driver, 'files-progress'), false);
    await driver.sleep(500);
    await keepScreenshot(driver, 'many-files.png');
  });

  it('lists the failing file among the problems with the system reason', async () => {
    await click(driver, await driver.findElement({ css: 'input[value="problems"] + label' }));
    const rows = await shownRows(driver);
    assert.deepEqual(
      rows.map((row) => [row.path, row.status]),
      [['m unreadable', 'failed']],
    );
    const reason = await driver.executeScript(
      'return document.querySelector(\'[data-testid="file-row-status"]\').getAttribute("title")',
    );
    assert.equal(reason, 'Failed to read file: Input/output error (os error 5)');
    await click(driver, await driver.findElement({ css: 'input[value="all"] + label' }));
  });

  it('saves a SHA256SUMS beside the photos that sha256sum -c accepts', async () => {
    const list = join(photos, 'SHA256SUMS');
    answerDialog(app, 'save-answer', list);
    await click(driver, 'save-checksum-button');
    await click(driver, 'save-checksum-gnu');
    await waitFor(() => existsSync(list), { timeout: 10000 });
    assert.equal(readDialogFile(app, 'save-request').split('\n')[0], 'SHA256SUMS');
    assert.equal(readDialogFile(app, 'save-folder'), `${photos}\n`);
    const lines = readFileSync(list, 'utf8').trimEnd().split('\n');
    assert.equal(lines.length, 304);
    assert.match(lines[0], /^[0-9a-f]{64} {2}2026-01 album\/IMG_0101 \(copy\)\.jpg$/);
    const checked = execSync('sha256sum -c SHA256SUMS', { cwd: photos }).toString();
    assert.equal(checked.trimEnd().split('\n').length, 304);
    assert.ok(
      checked
        .trimEnd()
        .split('\n')
        .every((line) => line.endsWith(': OK')),
    );
  });

  it('saves an SFV list without the names it cannot hold and says which they are', async () => {
    const awkward = join(app.root, 'awkward');
    mkdirSync(awkward);
    for (const name of ['a.txt', 'two\nlines', ';semicolon', 'ends in a blank ']) {
      writeFileSync(join(awkward, name), `bytes of ${name}`);
    }
    answerDialog(app, 'open-answer', awkward);
    await click(driver, 'choose-folder');
    await waitFor(async () => (await textOf(driver, 'files-selection')) === awkward);
    await click(driver, 'files-calculate-button');
    await waitFor(
      async () => (await textOf(driver, 'count-hashed').catch(() => '')) === '4 hashed',
    );
    await waitGone(driver, 'files-progress', 20000);
    await click(driver, 'files-digest-select');
    await chooseOption(driver, 'CRC32');

    const list = join(awkward, 'awkward.sfv');
    answerDialog(app, 'save-answer', list);
    await click(driver, 'save-checksum-button');
    await click(driver, 'save-checksum-sfv');
    await find(driver, 'checksum-left-out', 10000);
    assert.match(
      await textOf(driver, 'checksum-left-out'),
      /^2 files could not be written in this format and are not in the list:/,
    );
    const names = await driver.executeScript(
      `return [...document.querySelectorAll('[data-testid="checksum-left-out-name"]')]
         .map((name) => name.textContent);`,
    );
    assert.deepEqual(names, [';semicolon', 'two\u240alines']);
    const crc = (name) => execFileSync('rhash', ['--printf', '%C', join(awkward, name)]).toString();
    assert.equal(
      readFileSync(list, 'utf8'),
      `a.txt ${crc('a.txt')}\nends in a blank  ${crc('ends in a blank ')}\n`,
    );
  });

  it('cancels a long run and keeps the files that finished', async () => {
    const big = join(app.root, 'big');
    mkdirSync(big);
    for (let i = 0; i < 60; i += 1) {
      execFileSync('truncate', ['-s', '24M', join(big, `part-${String(i).padStart(2, '0')}.img`)]);
    }
    answerDialog(app, 'open-answer', big);
    await click(driver, 'choose-folder');
    await waitFor(async () => (await textOf(driver, 'files-selection')) === big);
    await click(driver, 'files-calculate-button');
    await waitFor(
      async () => {
        const text = await textOf(driver, 'files-progress-counts').catch(() => '');
        const done = Number(text.match(/^(\d+) of/)?.[1] ?? 0);
        return done >= 2;
      },
      { timeout: 60000, interval: 50, message: 'no file finished' },
    );
    await click(driver, 'files-cancel-button');
    await waitGone(driver, 'files-progress', 10000);
    assert.equal(await isPresent(driver, 'files-partial'), true);
    const statuses = await driver.executeScript(
      `return [...document.querySelectorAll('[data-testid="file-row"]')].map((r) => r.dataset.status);`,
    );
    assert.ok(statuses.includes('hashed'), 'finished files keep their digests');
    assert.ok(statuses.includes('notHashed'), 'the rest are marked as not hashed');
    assert.equal(await isEnabled(driver, 'files-calculate-button'), true);
  });
});
