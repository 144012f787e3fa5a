// The Settings page's File manager group in the real window: a change is kept in local storage and
// the core writes the file managers' copy of it, which their extensions read, under the program's
// configuration folder (the test host's own: DATA_DIR/config/tarnvell).
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { invoke, launch, waitFor } from '../lib/app.js';
import { click, find, isChecked, navigate, readStorage } from '../lib/window.js';

const settingsFile = (app) => join(app.dataDir, 'config', 'tarnvell', 'file-manager.conf');

const algorithmsLine = (app) =>
  existsSync(settingsFile(app))
    ? readFileSync(settingsFile(app), 'utf8')
        .split('\n')
        .find((line) => line.startsWith('Algorithms='))
    : undefined;

describe('the file manager settings', () => {
  let app;

  before(async () => {
    app = await launch();
  });
  after(async () => {
    await app?.quit();
    app?.cleanup();
  });

  it('show SHA-256 alone and write nothing until changed', async () => {
    const { driver } = app;
    await navigate(driver, 'settings');
    await find(driver, 'file-manager-sha256');
    assert.equal(await isChecked(driver, 'file-manager-sha256'), true);
    assert.equal(await isChecked(driver, 'file-manager-blake3'), false);
    assert.equal(existsSync(settingsFile(app)), false);
  });

  it('are kept by the page and written by the core for the extensions', async () => {
    const { driver } = app;
    await click(driver, 'file-manager-blake3');
    await click(driver, 'file-manager-md5');
    await waitFor(() => algorithmsLine(app) === 'Algorithms=sha256;blake3;md5;', {
      message: `the settings file says ${algorithmsLine(app)}`,
    });
    assert.equal((await readStorage(driver)).fileManagerAlgorithms, 'sha256,blake3,md5');
    await click(driver, 'file-manager-sha256');
    await waitFor(() => algorithmsLine(app) === 'Algorithms=blake3;md5;');
  });

  it('are written by the command with the one line the page sends', async () => {
    const answer = await invoke(app.driver, 'save_file_manager_settings', {
      properties: { sha512: true, crc32: true, md5: false },
    });
    assert.deepEqual(answer, { value: settingsFile(app) });
    assert.equal(algorithmsLine(app), 'Algorithms=sha512;crc32;');
  });
});
