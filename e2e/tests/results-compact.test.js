// The file page in the window's default size: a running calculation tells its rate and the time
// it still needs, the default twelve results fit the window as a compact list, a matched digest
// stays readable in both schemes, and digests are set in a real monospace face.
import assert from 'node:assert/strict';
import { execSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { answerDialog, launch, waitFor } from '../lib/app.js';
import { DEFAULT_TYPES } from '../lib/reference-digests.js';
import {
  click,
  field,
  fieldValue,
  find,
  keepScreenshot,
  resultRows,
  seedStorage,
  textOf,
} from '../lib/window.js';

const SIZE_MIB = 400;

/** Where each result row lies in the viewport, and the band the fixed header leaves free. */
const rowPlaces = (driver) =>
  driver.executeScript(`
    const header = document.querySelector('header').getBoundingClientRect().bottom;
    const rows = [...document.querySelectorAll('[data-testid="result-row"]')].map((row) => {
      const box = row.getBoundingClientRect();
      return { top: box.top, bottom: box.bottom, height: box.height };
    });
    return { header, height: window.innerHeight, width: window.innerWidth, rows };`);

/** Contrast of a matched digest's colour against the list it sits on, as the guidelines say. */
const matchedContrast = (driver) =>
  driver.executeScript(`
    const luminance = (css) => {
      const [r, g, b] = css.match(/[\\d.]+/g).slice(0, 3).map((c) => {
        const v = Number(c) / 255;
        return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const row = document.querySelector('[data-testid="match-badge"]').closest('[data-testid="result-row"]');
    const text = luminance(getComputedStyle(row.querySelector('[data-testid="digest"]')).color);
    const list = luminance(getComputedStyle(document.querySelector('[data-testid="result-rows"]')).backgroundColor);
    return (Math.max(text, list) + 0.05) / (Math.min(text, list) + 0.05);`);

/** Glyph measures of a font family as the web view resolves it, to tell faces apart. */
const faceOf = (driver, family) =>
  driver.executeScript(
    `const context = document.createElement('canvas').getContext('2d');
     context.font = '40px ' + arguments[0];
     const m = context.measureText('Hg0@');
     return [m.width, m.actualBoundingBoxAscent, m.actualBoundingBoxDescent].join('/');`,
    family,
  );

describe('the file page in the default window', () => {
  let app;
  let driver;
  let file;

  before(async () => {
    app = await launch();
    driver = app.driver;
    await driver.manage().window().setRect({ x: 0, y: 0, width: 960, height: 560 });
    await seedStorage(driver, { autoUpdate: 'false' });
    file = join(app.root, 'disk-image.iso');
    execSync(`head -c ${SIZE_MIB}M /dev/urandom > '${file}'`);
    answerDialog(app, 'open-answer', file);
    await click(driver, 'select-file');
    await waitFor(async () => (await fieldValue(driver, 'file-path')) === file);
  });
  after(async () => {
    await app?.quit();
    app?.cleanup();
  });

  it('shows the rate and the time remaining while it calculates', async () => {
    await click(driver, 'calculate-button');
    await find(driver, 'progress-remaining', 60000);
    assert.match(await textOf(driver, 'progress-rate'), /^\d+(\.\d+)? [KMG]B\/s$/);
    assert.match(await textOf(driver, 'progress-remaining'), /^(\d+ s|\d+m \d+s) left$/);
    await keepScreenshot(driver, 'progress.png');
  });

  it('lists the default twelve, one line each, all inside the 960 x 560 window', async () => {
    await find(driver, 'result-list', 120000);
    assert.deepEqual(
      (await resultRows(driver)).map((row) => row.type),
      DEFAULT_TYPES,
    );
    // The list scrolled up to the header, as far as the page lets it.
    await driver.executeScript(`
      const header = document.querySelector('header').getBoundingClientRect().bottom;
      const list = document.querySelector('[data-testid="result-list"]').getBoundingClientRect();
      window.scrollBy(0, list.top - header - 8);
      document.activeElement.blur();`);
    const places = await rowPlaces(driver);
    assert.ok(places.width <= 960 && places.height <= 560, JSON.stringify(places));
    assert.equal(places.rows.length, 12);
    for (const [index, row] of places.rows.entries()) {
      assert.ok(row.top >= places.header, `row ${index + 1} is under the header`);
      assert.ok(row.bottom <= places.height, `row ${index + 1} is below the window`);
      assert.ok(row.height < 40, `row ${index + 1} takes more than one line`);
    }
    await keepScreenshot(driver, 'results-compact.png');
  });

  it('keeps a matched digest at 4.5:1 or more in both schemes', async () => {
    const sha256 = (await resultRows(driver)).find((row) => row.type === 'SHA-256').hash;
    await driver.executeScript('window.scrollTo(0, 0)');
    await click(driver, 'compare-checkbox');
    await (await field(driver, 'compare-input')).sendKeys(sha256);
    await find(driver, 'match-badge');
    assert.ok((await matchedContrast(driver)) >= 4.5, 'light scheme');
    await click(driver, 'theme-button');
    await waitFor(() =>
      driver.executeScript('return document.documentElement.dataset.mantineColorScheme === "dark"'),
    );
    assert.ok((await matchedContrast(driver)) >= 4.5, 'dark scheme');
    // Away from the theme button, so its tooltip is not in the picture.
    await driver.actions().move({ x: 600, y: 20, origin: 'viewport' }).perform();
    await driver.executeScript(`
      document.querySelector('[data-testid="result-list"]').scrollIntoView({ block: 'end' });
      document.activeElement.blur();`);
    await keepScreenshot(driver, 'results-compact-dark.png');
    await click(driver, 'theme-button');
  });

  it('sets digests in a real monospace face, not the Courier clone, and the interface in the desktop font', async () => {
    const digestFamily = await driver.executeScript(
      'return getComputedStyle(document.querySelector(\'[data-testid="digest"]\')).fontFamily',
    );
    const digestFace = await faceOf(driver, digestFamily);
    assert.equal(digestFace, await faceOf(driver, '"DejaVu Sans Mono"'));
    assert.notEqual(digestFace, await faceOf(driver, '"Courier New"'));
    const bodyFamily = await driver.executeScript(
      'return getComputedStyle(document.body).fontFamily',
    );
    assert.match(bodyFamily, /^system-ui,/);
    assert.equal(await faceOf(driver, bodyFamily), await faceOf(driver, 'system-ui'));
  });
});
