// The many-files page in the real window: a folder of a few hundred files chosen through the
// scripted folder dialog, the rows streamed in with identical files marked and one file that
// fails in the middle, a SHA256SUMS saved beside them that sha256sum -c accepts, lists in the
// algorithms chosen before Calculate that their tools accept (b2sum -l 256, xxhsum) or write alike
// (cksum), an SFV list that leaves out the names it cannot hold and says which, and a cancel that
// keeps the rows already finished.
import assert from 'node:assert/strict';
import { execFileSync, execSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { Key } from 'selenium-webdriver';
import { answerDialog, launch, readDialogFile, waitFor } from '../lib/app.js';
import { rightClick } from '../lib/mouse.js';
import {
  chooseOption,
  click,
  find,
  isEnabled,
  isPresent,
  keepScreenshot,
  navigate,
  readPageClipboard,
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

/** The algorithms the page's choice shows, in its order. */
const chosenAlgorithms = (driver) =>
  driver.executeScript(
    "return [...document.querySelectorAll('.mantine-MultiSelect-pill')].map((pill) => pill.textContent);",
  );

/**
 * Picks exactly `labels` in the page's algorithm choice, before Calculate: each one to add or drop
 * is typed, which narrows the list to it, and its option clicked.
 */
async function chooseAlgorithms(driver, labels) {
  const input = await click(driver, 'files-algorithms');
  const now = await chosenAlgorithms(driver);
  const toggled = [
    ...now.filter((label) => !labels.includes(label)),
    ...labels.filter((label) => !now.includes(label)),
  ];
  for (const label of toggled) {
    await input.sendKeys(label);
    await chooseOption(driver, label);
  }
  await input.sendKeys(Key.ESCAPE);
  await waitFor(async () => (await chosenAlgorithms(driver)).join() === labels.join(), {
    message: `the choice is not ${labels.join(', ')}`,
  });
}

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
    // What is computed shows before Calculate: SHA-256 until something else is chosen.
    await waitFor(async () => (await chosenAlgorithms(driver)).join() === 'SHA-256', {
      message: 'SHA-256 is not the one algorithm chosen',
    });
    answerDialog(app, 'open-answer', photos);
    await click(driver, 'choose-folder');
    await waitFor(async () => (await textOf(driver, 'files-selection')) === photos);
    assert.equal(readDialogFile(app, 'open-request'), '1 1\n');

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
    assert.equal(
      await textOf(driver, 'files-duplicates'),
      '6 files in 3 groups of identical files, 3.29 KB duplicated',
    );
    assert.equal(await textOf(driver, 'file-row-group'), 'same as 1 other');
    // The group that wastes the most space comes first: the largest copied picture.
    await click(driver, await driver.findElement({ css: 'input[value="identical"] + label' }));
    assert.deepEqual(
      (await shownRows(driver)).slice(0, 2).map((row) => row.path),
      ['2026-01 album/IMG_0103 (copy).jpg', '2026-01 album/IMG_0103.jpg'],
    );
    await click(driver, await driver.findElement({ css: 'input[value="all"] + label' }));
    await driver.sleep(500);
    await keepScreenshot(driver, 'many-files.png');
  });

  it('sorts by size, filters by name, and copies a line and opens the folder from a row menu', async () => {
    await click(driver, 'sort-size');
    await click(driver, 'sort-size');
    const largest = (await shownRows(driver))[0].path;
    assert.equal(largest, '2026-12 album/IMG_1225.jpg');
    const filter = await find(driver, 'files-filter');
    await filter.sendKeys('img_0101');
    await waitFor(async () => (await shownRows(driver)).length === 2);
    assert.deepEqual((await shownRows(driver)).map((row) => row.path).sort(), [
      '2026-01 album/IMG_0101 (copy).jpg',
      '2026-01 album/IMG_0101.jpg',
    ]);
    const row = await driver.findElement({ css: '[data-testid="file-row"]' });
    await rightClick(driver, row);
    await click(driver, 'row-menu-copy-line');
    const copied = await readPageClipboard(driver);
    assert.match(copied.text, /^[0-9a-f]{64} {2}2026-01 album\/IMG_0101( \(copy\))?\.jpg$/);
    await rightClick(driver, row);
    await click(driver, 'row-menu-open-folder');
    await waitFor(() =>
      (readDialogFile(app, 'opened') ?? '').split('\n').includes(join(photos, '2026-01 album')),
    );
    await driver.sleep(300);
    await keepScreenshot(driver, 'table-sorted-filtered.png');
    await filter.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
    await click(driver, 'sort-size');
    await waitFor(async () => (await shownRows(driver)).length > 10);
  });

  it('exports one CSV row per file, a column per algorithm and the identical group', async () => {
    const target = join(app.root, 'photos.csv');
    answerDialog(app, 'save-answer', target);
    await click(driver, 'export-button');
    await waitFor(() => existsSync(target), { timeout: 10000 });
    const lines = readFileSync(target, 'utf8').trimEnd().split('\n');
    const header = lines[0].split(',');
    assert.deepEqual(header.slice(0, 3), ['File', 'Size', 'Status']);
    assert.equal(header.at(-1), 'Identical group');
    assert.ok(header.includes('SHA-256'), header.join());
    assert.equal(lines.length, 1 + 305, 'one row per file');
    const copy = lines.find((line) => line.startsWith('2026-01 album/IMG_0101 (copy).jpg,'));
    const cells = copy.split(',');
    assert.equal(cells.length, header.length);
    assert.equal(
      cells[header.indexOf('SHA-256')],
      sha256(join(photos, '2026-01 album', 'IMG_0101.jpg')),
    );
    assert.match(cells.at(-1), /^[1-3]$/);
  });

  it('says whether two chosen files are identical', async () => {
    const album = join(photos, '2026-01 album');
    for (const [second, verdict] of [
      ['IMG_0101 (copy).jpg', 'These two files are identical'],
      ['IMG_0102.jpg', 'These two files differ'],
    ]) {
      answerDialog(app, 'open-answer', `${join(album, 'IMG_0101.jpg')}\n${join(album, second)}`);
      await click(driver, 'choose-files');
      await waitFor(
        async () =>
          (await driver.executeScript(
            'return document.querySelector(\'[data-testid="files-pair"]\')?.innerText.trim()',
          )) === verdict,
        { timeout: 20000, message: verdict },
      );
    }
    answerDialog(app, 'open-answer', photos);
    await click(driver, 'choose-folder');
    await waitFor(async () => (await textOf(driver, 'count-hashed')) === '304 hashed', {
      timeout: 60000,
    });
    await waitGone(driver, 'files-progress', 60000);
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
    // The page says where the list went, names the file it could not read, and opens the folder.
    await find(driver, 'checksum-saved');
    assert.equal(await textOf(driver, 'checksum-saved-path'), `Saved to ${list}`);
    assert.equal(
      await textOf(driver, 'checksum-unread'),
      '1 file could not be read and is not in the list:\nm unreadable',
    );
    await click(driver, 'checksum-saved-open');
    await waitFor(() => (readDialogFile(app, 'opened') ?? '').split('\n').includes(photos));
  });

  it('saves lists in the algorithms chosen before Calculate that their tools accept or write alike', async () => {
    await chooseAlgorithms(driver, ['BLAKE2b-256', 'XXH64', 'CRC (cksum)']);
    await click(driver, 'files-calculate-button');
    // The SHA256SUMS saved above is one file more.
    await waitFor(
      async () => (await textOf(driver, 'count-hashed').catch(() => '')) === '305 hashed',
      { timeout: 60000 },
    );
    await waitGone(driver, 'files-progress', 60000);
    assert.equal(await textOf(driver, 'count-identical'), '6 identical');
    const cases = [
      ['BLAKE2b-256', 'save-checksum-gnu', 'B2SUMS', 'b2sum -c B2SUMS'],
      ['XXH64', 'save-checksum-bsd', 'XXH64SUMS', 'xxhsum -c XXH64SUMS'],
    ];
    for (const [label, format, name, check] of cases) {
      await click(driver, 'files-digest-select');
      await chooseOption(driver, label);
      const list = join(photos, name);
      answerDialog(app, 'save-answer', list);
      await click(driver, 'save-checksum-button');
      await click(driver, format);
      await waitFor(() => existsSync(list), { timeout: 10000 });
      assert.equal(readDialogFile(app, 'save-request').split('\n')[0], name);
      const checked = execSync(check, { cwd: photos }).toString().trimEnd().split('\n');
      assert.equal(checked.length, 305, check);
      assert.ok(
        checked.every((line) => line.endsWith(': OK')),
        check,
      );
    }
    // cksum checks nothing: its list is the one cksum itself writes.
    await click(driver, 'files-digest-select');
    await chooseOption(driver, 'CRC (cksum)');
    const list = join(photos, 'CKSUMS');
    answerDialog(app, 'save-answer', list);
    await click(driver, 'save-checksum-button');
    await click(driver, 'save-checksum-cksum');
    await waitFor(() => existsSync(list), { timeout: 10000 });
    const written = readFileSync(list, 'utf8');
    const names = written
      .trimEnd()
      .split('\n')
      .map((line) => line.split(' ').slice(2).join(' '));
    assert.equal(names.length, 305);
    assert.equal(written, execFileSync('cksum', names, { cwd: photos }).toString());
  });

  it('saves an SFV list without the names it cannot hold and says which they are', async () => {
    const awkward = join(app.root, 'awkward');
    mkdirSync(awkward);
    for (const name of ['a.txt', 'two\nlines', ';semicolon', 'ends in a blank ']) {
      writeFileSync(join(awkward, name), `bytes of ${name}`);
    }
    await chooseAlgorithms(driver, ['SHA-256', 'CRC32']);
    answerDialog(app, 'open-answer', awkward);
    await click(driver, 'choose-folder');
    await waitFor(async () => (await textOf(driver, 'files-selection')) === awkward);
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

  it('shows a digest whole in a wide window and cuts it in the middle in a narrow one', async () => {
    const cut = () =>
      driver.executeScript(`
        const head = document.querySelector('[data-testid="file-row-digest"] span');
        return head.scrollWidth > head.clientWidth;`);
    await click(driver, 'files-digest-select');
    await chooseOption(driver, 'SHA-256');
    try {
      await driver.manage().window().setRect({ x: 0, y: 0, width: 1900, height: 1050 });
      await waitFor(async () => !(await cut()), { message: 'the digest is cut at 1900 px' });
      assert.ok((await driver.executeScript('return window.innerWidth')) > 1800);
      await driver.manage().window().setRect({ x: 0, y: 0, width: 1000, height: 800 });
      await waitFor(cut, { message: 'the digest is whole at 1000 px' });
      // Its last digits stay in view, and the document holds it whole.
      const digest = await driver.executeScript(
        'return document.querySelector(\'[data-testid="file-row-digest"]\').textContent',
      );
      assert.match(digest, /^[0-9a-f]{64}$/);
    } finally {
      await driver.manage().window().setRect({ x: 0, y: 0, width: 1100, height: 800 });
    }
  });

  it('fits ten rows of the table in an 800 by 600 window, in English and in German', async () => {
    await driver.manage().window().setRect({ x: 0, y: 0, width: 800, height: 600 });
    try {
      for (const locale of ['en', 'de']) {
        await seedStorage(driver, { locale });
        await navigate(driver, 'files');
        await find(driver, 'nav-icons');
        answerDialog(app, 'open-answer', photos);
        await click(driver, 'choose-folder');
        await find(driver, 'file-table', 20000);
        await waitGone(driver, 'files-progress', 60000);
        // Scrolled to the table, all of it is in the window, and it holds ten rows or more.
        const fit = await driver.executeScript(`
          const table = document.querySelector('[data-testid="file-table"]');
          table.scrollIntoView({ block: 'end' });
          const box = table.getBoundingClientRect();
          const header = table.querySelector('thead').getBoundingClientRect().height;
          return {
            rows: Math.floor((box.height - header) / 34),
            height: box.height,
            room: window.innerHeight - 48,
          };`);
        assert.ok(fit.rows >= 10, `${locale}: ${fit.rows} rows`);
        assert.ok(fit.height <= fit.room, `${locale}: ${JSON.stringify(fit)}`);
        if (locale === 'de') {
          assert.equal(
            await textOf(driver, 'files-duplicates'),
            '6 Dateien in 3 Gruppen identischer Dateien, 3,29 KB doppelt',
          );
          await driver.executeScript('window.scrollTo(0, 0)');
          await driver.sleep(300);
          await keepScreenshot(driver, 'narrow-de.png');
        }
      }
    } finally {
      await seedStorage(driver, { locale: 'en' });
      await driver.manage().window().setRect({ x: 0, y: 0, width: 1100, height: 800 });
    }
  });

  it('cancels a long run and keeps the files that finished', async () => {
    const big = join(app.root, 'big');
    mkdirSync(big);
    for (let i = 0; i < 60; i += 1) {
      execFileSync('truncate', ['-s', '24M', join(big, `part-${String(i).padStart(2, '0')}.img`)]);
    }
    // Slow ones, so that the run is still going when the cancel arrives.
    await chooseAlgorithms(driver, ['SHA3-512', 'RIPEMD-160', 'SHA3-384']);
    answerDialog(app, 'open-answer', big);
    await click(driver, 'choose-folder');
    await waitFor(async () => (await textOf(driver, 'files-selection')) === big);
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
