// What the program is given on its command line: --help, --version and a bad option answered
// the GNU way; one file opens the File page with its digests calculated, a checksum list the
// Verify page with its verdicts, a folder the many-files page with its rows; and a second launch on the same session bus hands its paths
// (a name that is not UTF-8 among them, relative to its own folder) to the first window and ends.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launch, PROJECT_VERSION, runProgram, startProgram, waitFor } from '../lib/app.js';
import { startSessionBus } from '../lib/session-bus.js';
import { fieldValue, isPresent, resultRows, textOf } from '../lib/window.js';

const sha256 = (file) => execFileSync('sha256sum', [file]).toString().split(' ')[0];

const shownSha256 = async (driver) =>
  (await resultRows(driver)).find((row) => row.type === 'SHA-256')?.hash ?? null;

const fileRows = (driver) =>
  driver.executeScript(
    'return document.querySelectorAll(\'[data-testid="file-row"][data-status="hashed"]\').length',
  );

/** The File page's path field, once the page shows it. */
const chosenFile = async (driver) =>
  (await isPresent(driver, 'file-path')) ? fieldValue(driver, 'file-path') : null;

const pathname = (driver) => driver.executeScript('return location.pathname');

let root;
// r\xE9.bin: a Latin-1 name, not UTF-8.
const LATIN1_NAME = Buffer.from([0x72, 0xe9, 0x2e, 0x62, 0x69, 0x6e]);
const LATIN1_CONTENT = 'latin-1 name\n';
// As the File page shows it: U+FFFD for the byte that is not UTF-8.
const LATIN1_SHOWN = 'r\uFFFD.bin';
before(() => {
  root = mkdtempSync(join(tmpdir(), 'tarnvell-open-'));
  writeFileSync(join(root, 'release.iso'), Buffer.alloc(3 * 1024 * 1024, 'iso'));
  mkdirSync(join(root, 'photos'));
  for (const name of ['a.jpg', 'b.jpg', 'c.jpg']) {
    writeFileSync(join(root, 'photos', name), `picture ${name}\n`);
  }
  writeFileSync(Buffer.concat([Buffer.from(`${root}/`), LATIN1_NAME]), LATIN1_CONTENT);
  mkdirSync(join(root, 'download'));
  writeFileSync(join(root, 'download', 'image.iso'), 'an image\n');
  writeFileSync(join(root, 'download', 'notes.txt'), 'notes\n');
  execFileSync('sh', ['-c', 'sha256sum image.iso notes.txt > SHA256SUMS'], {
    cwd: join(root, 'download'),
  });
});
after(() => rmSync(root, { recursive: true, force: true }));

describe('the command line answered without a window', () => {
  const host = () => ['--data-dir', join(root, 'data')];

  it('--help prints the usage on standard output and succeeds', () => {
    const { status, stdout, stderr } = runProgram(['--help'], { host: host() });
    assert.equal(status, 0);
    assert.match(stdout, /^Usage: tarnvell \[OPTION\]\.\.\. \[PATH\]\.\.\.\n/);
    assert.match(stdout, /--version {2}output version information and exit/);
    assert.equal(stderr, '');
  });

  it('--version prints the version on standard output and succeeds', () => {
    const { status, stdout } = runProgram(['--version'], { host: host() });
    assert.equal(status, 0);
    assert.equal(stdout.split('\n')[0], `tarnvell ${PROJECT_VERSION}`);
  });

  it('a bad option is a usage error with status 2', () => {
    for (const [option, complaint] of [
      ['--bogus', "tarnvell: unrecognized option '--bogus'"],
      ['-x', "tarnvell: invalid option -- 'x'"],
    ]) {
      const { status, stdout, stderr } = runProgram([option, join(root, 'release.iso')], {
        host: host(),
      });
      assert.equal(status, 2, option);
      assert.equal(stdout, '');
      assert.equal(stderr, `${complaint}\nTry 'tarnvell --help' for more information.\n`);
    }
  });
});

describe('started with one file', () => {
  let app;
  before(async () => {
    app = await launch({ args: [join(root, 'release.iso')] });
  });
  after(async () => {
    await app?.quit();
    app?.cleanup();
  });

  it('opens the File page with the file chosen and its digests calculated', async () => {
    const driver = app.driver;
    await waitFor(async () => (await chosenFile(driver)) === join(root, 'release.iso'), {
      timeout: 20000,
      message: 'the file was not chosen',
    });
    assert.ok(['/', '/file'].includes(await pathname(driver)));
    const expected = sha256(join(root, 'release.iso'));
    await waitFor(async () => (await shownSha256(driver)) === expected, {
      timeout: 30000,
      message: 'the digests were not calculated',
    });
  });
});

describe('started with a checksum list', () => {
  let app;
  before(async () => {
    app = await launch({ args: [join(root, 'download', 'SHA256SUMS')] });
  });
  after(async () => {
    await app?.quit();
    app?.cleanup();
  });

  it('opens the Verify page and checks every file the list names', async () => {
    const driver = app.driver;
    await waitFor(async () => (await pathname(driver)) === '/verify', {
      timeout: 20000,
      message: 'the Verify page did not open',
    });
    assert.equal(await textOf(driver, 'verify-list-path'), join(root, 'download', 'SHA256SUMS'));
    await waitFor(async () => (await textOf(driver, 'verify-count-ok')) === '2 OK', {
      timeout: 30000,
      message: 'the list was not checked',
    });
  });
});

describe('started with a folder', () => {
  let app;
  before(async () => {
    app = await launch({ args: [join(root, 'photos')] });
  });
  after(async () => {
    await app?.quit();
    app?.cleanup();
  });

  it('opens the many-files page with the folder and hashes its files', async () => {
    const driver = app.driver;
    await waitFor(async () => (await pathname(driver)) === '/files', {
      timeout: 20000,
      message: 'the many-files page did not open',
    });
    assert.equal(await textOf(driver, 'files-selection'), join(root, 'photos'));
    await waitFor(async () => (await fileRows(driver)) === 3, {
      timeout: 30000,
      message: 'the folder was not hashed',
    });
  });
});

describe('a second launch', () => {
  let bus;
  let app;
  const applicationId = `com.bramwick.tarnvell.e2e.p${process.pid}`;
  before(async () => {
    bus = await startSessionBus();
    app = await launch({ applicationId, env: bus.env });
  });
  after(async () => {
    await app?.quit();
    app?.cleanup();
    bus?.stop();
  });

  const second = (args, cwd) =>
    runProgram(args, {
      env: bus.env,
      cwd,
      host: ['--data-dir', join(root, 'second-data'), '--application-id', applicationId],
    });

  it('hands a file named in bytes, relative to its own folder, to the first window', async () => {
    const driver = app.driver;
    const started = Date.now();
    const { status, stderr } = second([LATIN1_NAME], root);
    assert.equal(status, 0, stderr);
    assert.ok(Date.now() - started < 15000, 'the second launch did not end at once');
    await waitFor(async () => (await chosenFile(driver)) === join(root, LATIN1_SHOWN), {
      timeout: 20000,
      message: 'the first window did not get the file',
    });
    const expected = createHash('sha256').update(LATIN1_CONTENT).digest('hex');
    await waitFor(async () => (await shownSha256(driver)) === expected, {
      timeout: 30000,
      message: 'the digests of the handed file were not calculated',
    });
    const handles = await driver.getAllWindowHandles();
    assert.equal(handles.length, 1);
  });

  it('hands several paths over, and the first window opens the many-files page', async () => {
    const driver = app.driver;
    const { status } = second([join(root, 'photos', 'a.jpg'), join(root, 'photos', 'b.jpg')]);
    assert.equal(status, 0);
    await waitFor(async () => (await pathname(driver)) === '/files', {
      timeout: 20000,
      message: 'the many-files page did not open',
    });
    await waitFor(async () => (await fileRows(driver)) === 2, {
      timeout: 30000,
      message: 'the handed files were not hashed',
    });
  });

  it('takes launches started together, one per file as a file manager starts them, as one choice', async () => {
    const driver = app.driver;
    const names = ['a.jpg', 'b.jpg', 'c.jpg'];
    const host = ['--data-dir', join(root, 'second-data'), '--application-id', applicationId];
    const statuses = await Promise.all(
      names.map((name) => startProgram([join(root, 'photos', name)], { env: bus.env, host })),
    );
    assert.deepEqual(statuses, [0, 0, 0]);
    await waitFor(async () => (await pathname(driver)) === '/files', {
      timeout: 20000,
      message: 'the many-files page did not open',
    });
    const chosen = names.map((name) => join(root, 'photos', name));
    await waitFor(
      async () =>
        (await textOf(driver, 'files-selection')).split('\n').sort().join('\n') ===
        chosen.join('\n'),
      { timeout: 20000, message: 'not every launch reached the window' },
    );
    await waitFor(async () => (await fileRows(driver)) === 3, {
      timeout: 30000,
      message: 'the handed files were not hashed',
    });
  });
});
