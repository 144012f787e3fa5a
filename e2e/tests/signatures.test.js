// Signed checksum lists and signed files in the real window, with a key made here by gpg in a
// short scratch home under /tmp (gpg-agent's socket path has a length limit) that the program's
// user keyring ($GNUPGHOME, empty) does not hold: a SHA256SUMS with a .gpg beside it is first
// signed by an unknown key, adding the key from its file turns that into a good signature with
// the signer and fingerprint, the same list altered after signing is BAD and confirms nothing, and
// the File page shows the list's signature and the file's own detached one. Added keys go to the
// keyring under the test's data directory, never the user's.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { answerDialog, launch, waitFor } from '../lib/app.js';
import {
  click,
  find,
  isPresent,
  keepScreenshot,
  navigate,
  seedStorage,
  textOf,
} from '../lib/window.js';

const SIGNER = 'Example Release Signing <release@example.org>';

/** The attribute `name` of the element with test id `id`, or null when it is not there. */
// Read in the page: an element the driver found may be replaced by React before it is asked.
const attributeOf = (driver, id, name) =>
  driver.executeScript(
    `const found = document.querySelector('[data-testid="' + arguments[0] + '"]');
     return found === null ? null : found.getAttribute(arguments[1]);`,
    id,
    name,
  );

const grouped = (fingerprint) => fingerprint.match(/.{4}/g).join(' ');

describe('signatures', () => {
  let app;
  let driver;
  let gpgRoot;
  let signerHome;
  let fingerprint;
  let good;
  let altered;
  let keyFile;

  const gpg = (...args) =>
    execFileSync('gpg', ['--batch', '--no-tty', '--homedir', signerHome, ...args], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });

  /** A release folder: an image, its SHA256SUMS and the list's detached signature. */
  function release(name, changeAfterSigning) {
    const folder = join(gpgRoot, name);
    mkdirSync(folder);
    writeFileSync(join(folder, 'release.iso'), Buffer.alloc(200_000, name));
    execFileSync('sh', ['-c', 'sha256sum release.iso > SHA256SUMS'], { cwd: folder });
    gpg('--detach-sign', '-o', join(folder, 'SHA256SUMS.gpg'), join(folder, 'SHA256SUMS'));
    gpg('--detach-sign', '-o', join(folder, 'release.iso.sig'), join(folder, 'release.iso'));
    if (changeAfterSigning) {
      writeFileSync(join(folder, 'SHA256SUMS'), `${readFileSync(join(folder, 'SHA256SUMS'))}\n`);
    }
    return folder;
  }

  async function openList(folder) {
    await navigate(driver, 'verify');
    answerDialog(app, 'open-answer', join(folder, 'SHA256SUMS'));
    await click(driver, 'choose-checksum-list');
    // The run's start clears the last list's rows and signatures before it names the new list.
    const list = join(folder, 'SHA256SUMS');
    await waitFor(async () => (await textOf(driver, 'verify-list-path')) === list);
    await find(driver, 'verify-signature', 30000);
    await waitFor(async () => !(await isPresent(driver, 'files-progress')), { timeout: 30000 });
  }

  before(async () => {
    gpgRoot = mkdtempSync('/tmp/tvs-');
    signerHome = join(gpgRoot, 'signer');
    mkdirSync(signerHome, { mode: 0o700 });
    gpg('--passphrase', '', '--quick-gen-key', SIGNER, 'ed25519', 'sign', 'never');
    fingerprint = gpg('--with-colons', '--list-keys')
      .toString()
      .split('\n')
      .find((line) => line.startsWith('fpr:'))
      .split(':')[9];
    keyFile = join(gpgRoot, 'release-key.asc');
    writeFileSync(keyFile, gpg('--armor', '--export'));
    good = release('good', false);
    altered = release('altered', true);
    // The user's own keyring, as the program finds it: empty.
    const userHome = join(gpgRoot, 'user');
    mkdirSync(userHome, { mode: 0o700 });

    app = await launch({ env: { GNUPGHOME: userHome } });
    driver = app.driver;
    await driver.manage().window().setRect({ x: 0, y: 0, width: 1000, height: 900 });
    await seedStorage(driver, { autoUpdate: 'false' });
  });
  after(async () => {
    await app?.quit();
    app?.cleanup();
    if (gpgRoot) {
      execFileSync('gpgconf', ['--homedir', signerHome, '--kill', 'gpg-agent']);
      rmSync(gpgRoot, { recursive: true, force: true });
    }
  });

  it('shows a key it does not have, and adding it from a file makes the signature good', async () => {
    await openList(good);
    assert.equal(await attributeOf(driver, 'verify-signature', 'data-state'), 'unknownKey');
    assert.match(
      await textOf(driver, 'signature-fingerprint'),
      new RegExp(`${grouped(fingerprint.slice(-16))}$`),
    );
    assert.equal(await textOf(driver, 'verify-signature-half'), 'List signature not confirmed');

    answerDialog(app, 'open-answer', keyFile);
    await click(driver, 'add-key');
    await find(driver, 'key-dialog', 20000);
    assert.equal(await textOf(driver, 'key-user-id'), SIGNER);
    assert.equal(await textOf(driver, 'key-fingerprint'), grouped(fingerprint));
    assert.equal(await isPresent(driver, 'key-not-wanted'), false);
    await click(driver, 'key-confirm');

    await waitFor(
      async () => (await attributeOf(driver, 'verify-signature', 'data-state')) === 'good',
      { timeout: 30000 },
    );
    await waitFor(async () => isPresent(driver, 'verify-all-good'), { timeout: 30000 });
    assert.equal(await textOf(driver, 'signature-headline'), `Good signature from ${SIGNER}`);
    assert.equal(await textOf(driver, 'signature-fingerprint'), grouped(fingerprint));
    assert.equal(
      await textOf(driver, 'verify-signature-half'),
      `List signed by ${SIGNER} (${grouped(fingerprint).split(' ').slice(0, 2).join(' ')} …)`,
    );
    assert.ok(existsSync(join(app.dataDir, 'keyring')), 'the key went under the data directory');
    await driver.executeScript('window.scrollTo(0, 0)');
    await driver.sleep(300);
    await keepScreenshot(driver, 'verify-signature-good.png');
  });

  it('shows a list changed after signing as BAD, and its matches as confirming nothing', async () => {
    await openList(altered);
    assert.equal(await attributeOf(driver, 'verify-signature', 'data-state'), 'bad');
    await find(driver, 'verify-untrusted', 20000);
    assert.equal(await isPresent(driver, 'verify-all-good'), false);
    assert.match(await textOf(driver, 'signature-headline'), /^BAD signature: SHA256SUMS/);
    await driver.executeScript('window.scrollTo(0, 0)');
    await driver.sleep(300);
    await keepScreenshot(driver, 'verify-signature-bad.png');
  });

  it("shows on the File page who signed the list beside the file and the file's own signature", async () => {
    await navigate(driver, 'file');
    answerDialog(app, 'open-answer', join(good, 'release.iso'));
    await click(driver, 'select-file');
    await find(driver, 'file-signature', 30000);
    assert.equal(await attributeOf(driver, 'file-signature', 'data-state'), 'good');
    assert.equal(await attributeOf(driver, 'file-list-signature', 'data-state'), 'good');
    await click(driver, 'calculate-button');
    await find(driver, 'verdict', 30000);
    await driver.executeScript('window.scrollTo(0, 0)');
    await driver.sleep(300);
    await keepScreenshot(driver, 'file-signature.png');
  });

  it('lists the added key in Settings and removes it', async () => {
    await navigate(driver, 'settings');
    await find(driver, 'own-key', 20000);
    assert.equal(await textOf(driver, 'key-fingerprint'), grouped(fingerprint));
    await click(driver, 'remove-key');
    await find(driver, 'keys-none', 20000);
  });
});
