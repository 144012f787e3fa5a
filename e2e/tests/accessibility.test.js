// Every page in both themes passes an axe-core audit with no serious or critical violation: the
// pages at rest, and Verify and Many files with their results, banners and tables shown; a
// verdict is announced when it arrives (a live region holds it).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { seriousViolations } from '../lib/accessibility.js';
import { answerDialog, launch } from '../lib/app.js';
import { click, find, navigate, seedStorage, waitGone } from '../lib/window.js';

const PAGES = ['file', 'text', 'files', 'verify', 'settings', 'about'];

describe('accessibility', () => {
  let app;
  let driver;
  let release;

  before(async () => {
    app = await launch();
    driver = app.driver;
    await driver.manage().window().setRect({ x: 0, y: 0, width: 1100, height: 800 });
    await seedStorage(driver, { autoUpdate: 'false' });
    release = join(app.root, 'release');
    mkdirSync(release);
    writeFileSync(join(release, 'installer.iso'), 'iso');
    writeFileSync(join(release, 'README'), 'Read me\n');
    execFileSync('sh', ['-c', 'sha256sum installer.iso README > SHA256SUMS'], { cwd: release });
    writeFileSync(join(release, 'README'), 'Read me!\n');
  });
  after(async () => {
    await app?.quit();
    app?.cleanup();
  });

  for (const scheme of ['light', 'dark']) {
    it(`finds no serious violation on any page in the ${scheme} theme`, async () => {
      await seedStorage(driver, { 'mantine-color-scheme-value': scheme });
      const found = [];
      for (const page of PAGES) {
        await navigate(driver, page);
        await driver.sleep(200);
        for (const violation of await seriousViolations(driver))
          found.push(`${page}: ${violation}`);
      }

      await navigate(driver, 'verify');
      answerDialog(app, 'open-answer', join(release, 'SHA256SUMS'));
      await click(driver, 'choose-checksum-list');
      const banner = await find(driver, 'verify-mismatch', 20000);
      // The verdict is announced: it sits in a live region as it arrives.
      assert.equal(await banner.getAttribute('role'), 'alert');
      for (const violation of await seriousViolations(driver)) found.push(`verify: ${violation}`);

      await navigate(driver, 'files');
      answerDialog(app, 'open-answer', release);
      await click(driver, 'choose-folder');
      await find(driver, 'file-table', 20000);
      await waitGone(driver, 'files-progress', 20000);
      for (const violation of await seriousViolations(driver)) found.push(`files: ${violation}`);
      assert.deepEqual(found, []);
    });
  }
});
