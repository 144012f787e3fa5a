// The Verify page in the real window: a SHA256SUMS written by sha256sum, opened through the
// scripted dialog after one file was altered and one removed, with every verdict equal to
// sha256sum -c's; a B3SUMS-less CHECKSUMS whose algorithm is settled on the first file; a list of
// rhash's WHIRLPOOL, whose algorithm Tarnvell does not compute, and lists of xxhsum's and cksum's,
// which it checks; drops routed by name and content; and the File page filling its compare field
// from the list.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { answerDialog, launch, waitFor } from '../lib/app.js';
import { startDragSource } from '../lib/mouse.js';
import {
  click,
  fieldValue,
  find,
  isPresent,
  keepScreenshot,
  navigate,
  seedStorage,
  textOf,
  waitGone,
} from '../lib/window.js';

// Inside the window, away from the navigation bar; the drag source sits to its right.
const ON_PAGE = [600, 450];

const route = (driver) => driver.executeScript('return location.pathname');

/** The rows on screen as {path, status}. */
const shownRows = (driver) =>
  driver.executeScript(`
    return [...document.querySelectorAll('[data-testid="file-row"]')].map((row) => ({
      path: row.querySelector('[data-testid="verify-row-path"]').textContent,
      status: row.dataset.status,
    }));`);

/** sha256sum -c's verdict per file: ok, mismatch, or cannot read. */
function toolVerdicts(folder, list) {
  const run = spawnSync('sha256sum', ['-c', list], { cwd: folder });
  const verdicts = {};
  for (const line of run.stdout.toString().trimEnd().split('\n')) {
    const at = line.lastIndexOf(': ');
    const status = line.slice(at + 2);
    verdicts[line.slice(0, at)] =
      status === 'OK' ? 'ok' : status === 'FAILED' ? 'mismatch' : 'cannot read';
  }
  return verdicts;
}

const category = (status) => (status === 'ok' || status === 'mismatch' ? status : 'cannot read');

describe('the Verify page', () => {
  let app;
  let driver;
  let release;
  let source;

  before(async () => {
    app = await launch();
    driver = app.driver;
    await driver.manage().window().setRect({ x: 0, y: 0, width: 1000, height: 800 });
    await seedStorage(driver, { autoUpdate: 'false' });
    release = join(app.root, 'release 1.0');
    mkdirSync(join(release, 'extras'), { recursive: true });
    writeFileSync(join(release, 'installer.iso'), Buffer.alloc(3_000_000, 'iso'));
    writeFileSync(join(release, 'README'), 'Read me first\n');
    writeFileSync(join(release, 'extras', 'tools.tar'), Buffer.alloc(40_000, 'tar'));
    writeFileSync(join(release, 'extras', 'drivers.zip'), Buffer.alloc(20_000, 'zip'));
    writeFileSync(join(release, 'changes.txt'), 'version 1.0\n');
    const names = [
      'installer.iso',
      'README',
      'extras/tools.tar',
      'extras/drivers.zip',
      'changes.txt',
    ];
    execFileSync('sh', ['-c', `sha256sum ${names.map((n) => `'${n}'`).join(' ')} > SHA256SUMS`], {
      cwd: release,
    });
    // One file altered and one removed after the list was written.
    writeFileSync(join(release, 'README'), 'Read me first!\n');
    rmSync(join(release, 'extras', 'drivers.zip'));
  });
  after(async () => {
    source?.stop();
    await app?.quit();
    app?.cleanup();
  });

  it('opens a SHA256SUMS through the dialog and gives the verdicts sha256sum -c gives', async () => {
    await navigate(driver, 'verify');
    const list = join(release, 'SHA256SUMS');
    answerDialog(app, 'open-answer', list);
    await click(driver, 'choose-checksum-list');
    await waitFor(async () => (await textOf(driver, 'verify-list-path')) === list);
    await find(driver, 'file-table', 20000);
    await waitGone(driver, 'files-progress', 30000);

    const rows = await shownRows(driver);
    assert.deepEqual(
      rows.map((row) => [row.path, row.status]),
      [
        ['installer.iso', 'ok'],
        ['README', 'mismatch'],
        ['extras/tools.tar', 'ok'],
        ['extras/drivers.zip', 'missing'],
        ['changes.txt', 'ok'],
      ],
    );
    const tool = toolVerdicts(release, 'SHA256SUMS');
    for (const row of rows) assert.equal(category(row.status), tool[row.path], row.path);

    assert.equal(await textOf(driver, 'verify-count-ok'), '3 OK');
    assert.equal(await textOf(driver, 'verify-count-mismatch'), '1 mismatched');
    assert.equal(await textOf(driver, 'verify-count-missing'), '1 missing');
    assert.equal(await isPresent(driver, 'verify-all-good'), false);
    assert.equal(
      await textOf(driver, 'verify-mismatch'),
      '1 file does not match its digest: README',
    );
    assert.equal(
      await textOf(driver, 'verify-not-checked'),
      '1 listed file could not be checked: extras/drivers.zip',
    );
    const mismatched = await driver.findElement({ css: '[data-status="mismatch"]' });
    const computed = execFileSync('sha256sum', ['README'], { cwd: release })
      .toString()
      .slice(0, 64);
    assert.equal(
      // The document's text: the cell draws the digest's start and its last digits apart.
      await driver.executeScript(
        'return arguments[0].querySelector(\'[data-testid="verify-row-actual"]\').textContent',
        mismatched,
      ),
      computed,
    );
    // A file that is not there: plain words first, the system's own below them.
    const gone = await driver.findElement({ css: '[data-status="missing"]' });
    assert.match(
      await textOf(
        driver,
        await gone.findElement({ css: '[data-testid="plain-reason-explanation"]' }),
      ),
      /^The file or folder does not exist\./,
    );
    assert.equal(
      await textOf(driver, await gone.findElement({ css: '[data-testid="plain-reason-detail"]' })),
      'No such file or directory (os error 2)',
    );
    await driver.executeScript('window.scrollTo(0, 0)');
    await driver.sleep(300);
    await keepScreenshot(driver, 'verify.png');

    await click(driver, await driver.findElement({ css: 'input[value="problems"] + label' }));
    assert.deepEqual(
      (await shownRows(driver)).map((row) => row.status),
      ['mismatch', 'missing'],
    );
    await click(driver, await driver.findElement({ css: 'input[value="all"] + label' }));
  });

  it('settles a list without a name or tag on the first file and says so', async () => {
    execFileSync('sh', ['-c', 'b3sum installer.iso README changes.txt > CHECKSUMS'], {
      cwd: release,
    });
    answerDialog(app, 'open-answer', join(release, 'CHECKSUMS'));
    await click(driver, 'choose-checksum-list');
    await waitFor(async () => (await textOf(driver, 'verify-list-path')).endsWith('CHECKSUMS'));
    await find(driver, 'verify-choice', 30000);
    assert.equal(
      await textOf(driver, 'verify-choice'),
      'BLAKE3 was chosen for digests that fit SHA-256, BLAKE3, SHA3-256, BLAKE2s-256, BLAKE2b-256, SHA-512/256, SM3: it matched installer.iso (line 1).',
    );
    assert.equal(await textOf(driver, 'verify-count-ok'), '3 OK');
  });

  it('names an algorithm it does not compute on each row, and checks the lists of xxhsum and cksum', async () => {
    execFileSync(
      'sh',
      ['-c', 'rhash --whirlpool installer.iso README changes.txt > release.whirlpool'],
      {
        cwd: release,
      },
    );
    answerDialog(app, 'open-answer', join(release, 'release.whirlpool'));
    await click(driver, 'choose-checksum-list');
    await waitFor(async () => (await textOf(driver, 'verify-list-path')).endsWith('.whirlpool'));
    await find(driver, 'verify-count-unsupported', 30000);
    assert.equal(
      await textOf(driver, 'verify-count-unsupported'),
      '3 with an unsupported algorithm',
    );
    assert.equal(await isPresent(driver, 'verify-all-good'), false);
    const rows = await driver.executeScript(`
      return [...document.querySelectorAll('[data-testid="file-row"]')].map((row) => ({
        status: row.dataset.status,
        title: row.querySelector('[data-testid="verify-row-verdict"]').getAttribute('title'),
      }));`);
    assert.equal(rows.length, 3);
    for (const row of rows) {
      assert.deepEqual(row, {
        status: 'unsupported',
        title: 'Tarnvell does not compute whirlpool, so this file cannot be checked.',
      });
    }

    // README changed after SHA256SUMS was written: these lists are of the files as they are now.
    for (const [write, list] of [
      ['xxhsum installer.iso README changes.txt', 'release.xxh64'],
      ['cksum installer.iso README changes.txt', 'cksum-output'],
      ['sum installer.iso README changes.txt', 'sum-output'],
    ]) {
      execFileSync('sh', ['-c', `${write} > ${list}`], { cwd: release });
      answerDialog(app, 'open-answer', join(release, list));
      await click(driver, 'choose-checksum-list');
      await waitFor(async () => (await textOf(driver, 'verify-list-path')).endsWith(list));
      await find(driver, 'verify-all-good', 30000);
      assert.equal(await textOf(driver, 'verify-count-ok'), '3 OK', list);
      assert.deepEqual(
        (await shownRows(driver)).map((row) => row.status),
        ['ok', 'ok', 'ok'],
        list,
      );
      assert.equal(await isPresent(driver, 'verify-refused'), false);
    }

    // Prose opened by mistake: one sentence, not two thousand unreadable lines.
    const prose = Array.from({ length: 2000 }, (_, i) => `Chapter ${i}: it was a dark night.`);
    writeFileSync(join(release, 'novel.txt'), `${prose.join('\n')}\n`);
    answerDialog(app, 'open-answer', join(release, 'novel.txt'));
    await click(driver, 'choose-checksum-list');
    await find(driver, 'verify-not-a-list', 30000);
    assert.equal(
      await textOf(driver, 'verify-not-a-list'),
      'This is not a checksum list: no line of it names a file and a digest',
    );
    assert.equal(await isPresent(driver, 'verify-unreadable-lines'), false);
  });

  it('checks only the downloaded file of a distribution list, and all of them when asked', async () => {
    const dist = join(app.root, 'dist');
    mkdirSync(dist);
    const names = ['installer.iso', 'netinst.iso', 'dvd-1.iso', 'dvd-2.iso'];
    for (const name of names) writeFileSync(join(dist, name), `${name}\n`);
    execFileSync('sh', ['-c', `sha256sum ${names.join(' ')} > SHA256SUMS`], { cwd: dist });
    for (const name of names.slice(1)) rmSync(join(dist, name));
    answerDialog(app, 'open-answer', join(dist, 'SHA256SUMS'));
    await click(driver, 'choose-checksum-list');
    await find(driver, 'verify-all-good', 30000);
    assert.equal(
      await textOf(driver, 'verify-all-good'),
      'installer.iso OK (3 files of the list are not here)\nList not signed',
    );
    assert.deepEqual(
      (await shownRows(driver)).map((row) => row.path),
      ['installer.iso'],
    );
    await driver.executeScript('window.scrollTo(0, 0)');
    await driver.sleep(300);
    await keepScreenshot(driver, 'check-download.png');
    // The switch's input is drawn as its track; a user's click reaches it through its label.
    await driver.executeScript(
      'document.querySelector(\'[data-testid="verify-only-here"]\').labels[0].click()',
    );
    await find(driver, 'verify-not-checked');
    assert.equal((await shownRows(driver)).length, 4);
    assert.equal(await isPresent(driver, 'verify-all-good'), false);
  });

  it('takes a dropped checksum list to the Verify page, and a file named like one to the File page', async () => {
    await navigate(driver, 'text');
    const notes = join(app.root, 'CHECKSUMS.txt');
    writeFileSync(notes, 'Remember to publish the checksums\n');
    source = await startDragSource(app.root, [join(release, 'SHA256SUMS')]);
    await source.pickUpAndMove(ON_PAGE);
    await source.release();
    await waitFor(async () => (await route(driver)) === '/verify', {
      message: 'the Verify page did not show',
    });
    await waitFor(async () => (await textOf(driver, 'verify-list-path')).endsWith('SHA256SUMS'));
    await waitGone(driver, 'files-progress', 30000);
    assert.equal(await textOf(driver, 'verify-count-mismatch'), '1 mismatched');
    source.stop();

    source = await startDragSource(app.root, [notes]);
    await source.pickUpAndMove(ON_PAGE);
    await source.release();
    await waitFor(async () => (await route(driver)) === '/file', {
      message: 'the File page did not show',
    });
    assert.equal(await fieldValue(driver, 'file-path'), notes);
    source.stop();
    source = null;
  });

  it('fills the File page compare field from the SHA256SUMS beside a chosen file', async () => {
    await click(driver, 'clear-button');
    answerDialog(app, 'open-answer', join(release, 'installer.iso'));
    await click(driver, 'select-file');
    await find(driver, 'published-digest-source', 10000);
    assert.equal(await textOf(driver, 'published-digest-source'), 'from SHA256SUMS');
    await click(driver, 'calculate-button');
    const verdict = await find(driver, 'verdict', 30000);
    assert.equal(await verdict.getAttribute('data-matched'), 'true');

    // README changed after the list was written: the page names the list, not the settings.
    await click(driver, 'clear-button');
    answerDialog(app, 'open-answer', join(release, 'README'));
    await click(driver, 'select-file');
    await find(driver, 'published-digest-source', 10000);
    await click(driver, 'calculate-button');
    await find(driver, 'verdict-cause', 30000);
    assert.equal(
      await textOf(driver, 'verdict-cause'),
      'SHA-256 differs from the one in SHA256SUMS: the file is damaged or is not the file the list names',
    );
    assert.doesNotMatch(await textOf(driver, 'verdict'), /Settings/);
    await driver.executeScript('window.scrollTo(0, 0)');
    await driver.sleep(300);
    await keepScreenshot(driver, 'file-mismatch.png');
  });
});
