// The Compare page in the real window: two folders with every verdict chosen through the folder
// dialog, counted, filtered to the differences and exported; two files found identical and then
// different; a cancel that keeps the verdicts given, with the progress of both sides; a reload
// that stops the comparison the old page started; and `tarnvell --compare A B`, described in
// --help, opening the page with both and starting.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  closeSync,
  existsSync,
  ftruncateSync,
  mkdirSync,
  mkdtempSync,
  openSync,
  readFileSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import {
  answerDialog,
  holdsOpen,
  hostPid,
  launch,
  runProgram,
  waitFor,
  waitForDocument,
} from '../lib/app.js';
import {
  chooseOption,
  click,
  find,
  isPresent,
  keepScreenshot,
  navigate,
  seedStorage,
  textOf,
  waitGone,
} from '../lib/window.js';

const b3sum = (file) => execFileSync('b3sum', ['--no-names', file]).toString().trim();

/** The rows on screen as [path, status]. */
const shownRows = (driver) =>
  driver.executeScript(`
    return [...document.querySelectorAll('[data-testid="file-row"]')].map((row) => [
      row.querySelector('[data-testid="compare-row-path"]').getAttribute('title'),
      row.dataset.status,
    ]);`);

const bytes = (size, seed) => {
  const out = Buffer.alloc(size);
  for (let i = 0; i < size; i += 1) out[i] = (i * 31 + seed * 7) % 251;
  return out;
};

/** A photo folder and its backup, with one path of every verdict. */
function makeFolders(root) {
  const left = join(root, 'photos');
  const right = join(root, 'backup', 'photos');
  for (const side of [left, right]) {
    mkdirSync(join(side, '2026-07 coast'), { recursive: true });
    writeFileSync(join(side, 'notes.txt'), 'Trip to the coast\n');
    for (let picture = 1; picture <= 4; picture += 1) {
      writeFileSync(
        join(side, '2026-07 coast', `IMG_${String(picture).padStart(4, '0')}.jpg`),
        bytes(20_000 + picture * 101, picture),
      );
    }
  }
  const edited = bytes(250_000, 99);
  writeFileSync(join(left, 'edited.jpg'), edited);
  edited[123_456] ^= 0x40;
  writeFileSync(join(right, 'edited.jpg'), edited);
  writeFileSync(join(left, 'only here.txt'), 'left alone\n');
  writeFileSync(join(right, 'only there.txt'), 'right alone\n');
  mkdirSync(join(left, 'drafts'));
  mkdirSync(join(right, 'final'));
  writeFileSync(join(left, 'drafts', 'speech.odt'), bytes(5_000, 3));
  writeFileSync(join(right, 'final', 'speech v2.odt'), bytes(5_000, 3));
  // Reading its own memory at offset 0 fails with an I/O error: a file that cannot be read.
  symlinkSync('/proc/self/mem', join(left, 'locked'));
  writeFileSync(join(right, 'locked'), '');
  execFileSync('mkfifo', [join(right, 'pipe')]);
  return { left, right };
}

const EXPECTED_ROWS = [
  ['2026-07 coast/IMG_0001.jpg', 'same'],
  ['2026-07 coast/IMG_0002.jpg', 'same'],
  ['2026-07 coast/IMG_0003.jpg', 'same'],
  ['2026-07 coast/IMG_0004.jpg', 'same'],
  ['drafts/speech.odt', 'moved'],
  ['edited.jpg', 'different'],
  ['final/speech v2.odt', 'moved'],
  ['locked', 'failed'],
  ['notes.txt', 'same'],
  ['only here.txt', 'onlyLeft'],
  ['only there.txt', 'onlyRight'],
  ['pipe', 'skipped'],
];

describe('the Compare page', () => {
  let app;
  let driver;
  let folders;

  before(async () => {
    app = await launch();
    driver = app.driver;
    await driver.manage().window().setRect({ x: 0, y: 0, width: 1100, height: 800 });
    await seedStorage(driver, { autoUpdate: 'false' });
    folders = makeFolders(app.root);
  });
  after(async () => {
    await app?.quit();
    app?.cleanup();
  });

  // A fresh start: nothing chosen, no results.
  const clear = async () => {
    await navigate(driver, 'compare');
    if (await isPresent(driver, 'compare-clear')) await click(driver, 'compare-clear');
  };

  const chooseSide = async (side, what, path) => {
    answerDialog(app, 'open-answer', path);
    await click(driver, `compare-${side}-${what}`);
    await waitFor(async () => (await textOf(driver, `compare-${side}-path`)) === path, {
      message: `the ${side} side was not chosen`,
    });
  };

  it('compares two folders and gives each path one verdict, counted on top', async () => {
    await navigate(driver, 'compare');
    await chooseSide('left', 'folder', folders.left);
    await chooseSide('right', 'folder', folders.right);
    await click(driver, 'compare-button');
    await find(driver, 'file-table', 20000);
    await waitGone(driver, 'files-progress', 60000);

    for (const [id, text] of [
      ['compare-count-same', '5 same'],
      ['compare-count-different', '1 different'],
      ['compare-count-onlyLeft', '1 only left'],
      ['compare-count-onlyRight', '1 only right'],
      ['compare-count-moved', '1 moved'],
      ['compare-count-failed', '1 failed'],
      ['compare-count-skipped', '1 not regular files'],
    ]) {
      assert.equal(await textOf(driver, id), text, id);
    }
    assert.deepEqual(await shownRows(driver), EXPECTED_ROWS);
    const reason = await driver.executeScript(
      `const row = [...document.querySelectorAll('[data-testid="file-row"]')]
         .find((r) => r.dataset.status === 'failed');
       return row.querySelector('[data-testid="compare-row-verdict"]').getAttribute('title');`,
    );
    assert.equal(reason, 'Left: Failed to read file: Input/output error (os error 5)');
    await driver.sleep(500);
    await keepScreenshot(driver, 'compare-folders.png');
  });

  it('filters the differences and exports every path with its verdict', async () => {
    await click(driver, 'compare-differences-only');
    const rows = await shownRows(driver);
    assert.deepEqual(
      rows.map(([, status]) => status),
      ['moved', 'different', 'moved', 'failed', 'onlyLeft', 'onlyRight', 'skipped'],
    );
    await click(driver, 'compare-differences-only');

    const csv = join(app.root, 'compared.csv');
    answerDialog(app, 'save-answer', csv);
    await click(driver, 'export-button');
    await waitFor(() => existsSync(csv), { timeout: 10000, message: 'nothing was exported' });
    const lines = readFileSync(csv, 'utf8').trimEnd().split('\n');
    assert.equal(
      lines[0],
      'File,Verdict,Left size,Right size,Algorithm,Left hash,Right hash,Other file,Reason',
    );
    assert.equal(lines.length, 1 + EXPECTED_ROWS.length);
    const edited = lines.find((line) => line.startsWith('edited.jpg,'));
    const [, verdict, leftSize, rightSize, algorithm, leftHash, rightHash] = edited.split(',');
    assert.deepEqual(
      [verdict, leftSize, rightSize, algorithm],
      ['different', '250000', '250000', 'BLAKE3'],
    );
    assert.equal(leftHash, b3sum(join(folders.left, 'edited.jpg')));
    assert.equal(rightHash, b3sum(join(folders.right, 'edited.jpg')));
    assert.ok(
      lines.includes(
        `drafts/speech.odt,moved,5000,,BLAKE3,${b3sum(join(folders.left, 'drafts', 'speech.odt'))},,final/speech v2.odt,`,
      ),
    );
    assert.ok(lines.includes('pipe,not a regular file on the right,,,BLAKE3,,,,Named pipe'));
  });

  it('compares two files: identical, then different and where', async () => {
    const a = join(app.root, 'release.iso');
    const copy = join(app.root, 'release copy.iso');
    const damaged = join(app.root, 'release damaged.iso');
    const image = bytes(3 * 1024 * 1024, 5);
    writeFileSync(a, image);
    writeFileSync(copy, image);
    image[2_000_000] ^= 1;
    writeFileSync(damaged, image);

    await clear();
    await chooseSide('left', 'file', a);
    await chooseSide('right', 'file', damaged);
    await click(driver, 'compare-button');
    await waitFor(async () => isPresent(driver, 'compare-verdict'), {
      timeout: 30000,
      message: 'no verdict',
    });
    assert.equal(
      await driver.executeScript(
        'return document.querySelector(\'[data-testid="compare-verdict"]\').dataset.verdict',
      ),
      'different',
    );
    assert.equal(
      await textOf(driver, 'compare-verdict-detail'),
      'Sizes 3.00 MB and 3.00 MB; the first byte that differs is at offset 2000000',
    );

    await chooseSide('right', 'file', copy);
    await click(driver, 'compare-button');
    await waitFor(
      async () =>
        (await isPresent(driver, 'compare-verdict')) &&
        (await driver.executeScript(
          'return document.querySelector(\'[data-testid="compare-verdict"]\').dataset.verdict',
        )) === 'identical',
      { timeout: 30000, message: 'the copy was not found identical' },
    );
    assert.match(await textOf(driver, 'compare-verdict'), /^Identical/);
    assert.equal(
      await textOf(driver, 'compare-verdict-detail'),
      `Same size (3.00 MB) and same BLAKE3 digest: ${b3sum(a)}`,
    );
    await driver.sleep(300);
    await keepScreenshot(driver, 'compare-files.png');
  });

  it('counts the files and bytes of both sides, and a cancel keeps the verdicts given', async () => {
    const left = join(app.root, 'big-left');
    const right = join(app.root, 'big-right');
    for (const side of [left, right]) {
      mkdirSync(side);
      for (let i = 0; i < 80; i += 1) {
        execFileSync('truncate', ['-s', '24M', join(side, `part-${String(i).padStart(2, '0')}`)]);
      }
    }
    await clear();
    await chooseSide('left', 'folder', left);
    await chooseSide('right', 'folder', right);
    // Every digest, and a slow one: the run lasts long enough to be cancelled.
    await click(driver, 'compare-every-digest');
    await click(driver, 'compare-algorithm');
    await chooseOption(driver, 'SHA3-512');
    await click(driver, 'compare-button');
    await waitFor(
      async () => {
        const text = await textOf(driver, 'files-progress-counts').catch(() => '');
        const done = Number(text.match(/^(\d+) of 160 files$/)?.[1] ?? 0);
        return done >= 4;
      },
      { timeout: 60000, interval: 50, message: 'the files of both sides were not counted' },
    );
    assert.match(await textOf(driver, 'progress-bytes'), / \/ 3\.75 GB$/);
    await click(driver, 'files-cancel-button');
    await waitGone(driver, 'files-progress', 10000);
    assert.equal(await isPresent(driver, 'compare-partial'), true);
    const statuses = (await shownRows(driver)).map(([, status]) => status);
    assert.ok(statuses.includes('same'), 'pairs compared keep their verdict');
    assert.ok(statuses.includes('notCompared'), 'the rest are marked as not compared');
    // The table draws only the rows in view; the counts tell every path's fate.
    const notCompared = Number(
      (await textOf(driver, 'compare-partial')).match(/^Cancelled: (\d+) paths/)?.[1],
    );
    const same = Number((await textOf(driver, 'compare-count-same')).match(/^(\d+) same$/)?.[1]);
    assert.ok(notCompared > 0 && same > 0, `${same} same, ${notCompared} not compared`);
    assert.equal(same + notCompared, 80);
  });

  it('stops the comparison of a reloaded page', async () => {
    // Two sparse files of 64 GiB are minutes of reading, unless the comparison stops.
    const left = join(app.root, 'sparse-left.bin');
    const right = join(app.root, 'sparse-right.bin');
    for (const file of [left, right]) {
      const fd = openSync(file, 'w');
      ftruncateSync(fd, 64 * 1024 ** 3);
      closeSync(fd);
    }
    const pid = hostPid(app);
    await clear();
    await chooseSide('left', 'file', left);
    await chooseSide('right', 'file', right);
    await click(driver, 'compare-button');
    await waitFor(() => holdsOpen(pid, left) && holdsOpen(pid, right), {
      message: 'the comparison did not start',
    });
    await driver.navigate().refresh();
    await waitForDocument(driver);
    await waitFor(() => !holdsOpen(pid, left) && !holdsOpen(pid, right), {
      timeout: 5000,
      message: "the old page's comparison kept reading after the reload",
    });
  });
});

describe('started with --compare', () => {
  let app;
  let root;
  let left;
  let right;
  before(async () => {
    root = mkdtempSync(join(tmpdir(), 'tarnvell-compare-'));
    left = join(root, 'original');
    right = join(root, 'backup');
    for (const side of [left, right]) {
      mkdirSync(side);
      writeFileSync(join(side, 'kept.txt'), 'kept\n');
    }
    writeFileSync(join(left, 'gone.txt'), 'gone\n');
    // Before the host's "--", which would make the option a path.
    app = await launch({ hostArgs: ['--compare', left, right] });
  });
  after(async () => {
    await app?.quit();
    app?.cleanup();
    rmSync(root, { recursive: true, force: true });
  });

  it('is described in --help', () => {
    const { status, stdout } = runProgram(['--help'], {
      host: ['--data-dir', join(root, 'help-data')],
    });
    assert.equal(status, 0);
    assert.match(stdout, /^ {2}or: {2}tarnvell --compare PATH1 PATH2$/m);
    assert.match(stdout, /--compare {2}compare PATH1 with PATH2/);
  });

  it('opens the Compare page with both sides and compares them', async () => {
    const driver = app.driver;
    await waitFor(
      async () => (await driver.executeScript('return location.pathname')) === '/compare',
      {
        timeout: 20000,
        message: 'the Compare page did not open',
      },
    );
    assert.equal(await textOf(driver, 'compare-left-path'), left);
    assert.equal(await textOf(driver, 'compare-right-path'), right);
    await waitFor(
      async () =>
        (await textOf(driver, 'compare-count-onlyLeft').catch(() => '')) === '1 only left',
      { timeout: 30000, message: 'the folders were not compared' },
    );
    assert.equal(await textOf(driver, 'compare-count-same'), '1 same');
  });
});
