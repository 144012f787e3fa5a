// The update check against a version service on the loopback port the test build asks: at
// start-up a newer version opens the update dialog and its links go to the opener, an equal
// version, a failing service or an answer without a version shows nothing, and with the setting
// off no request is sent; the settings page's button reports every outcome in its own dialog.
// Run as a build without a version service, the program offers no check and may not ask one.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  launch,
  ORIGIN,
  PROJECT_VERSION,
  readDialogFile,
  waitFor,
  waitForDocument,
} from '../lib/app.js';
import { startVersionService, UPDATE_PATH, UPDATE_PORT } from '../lib/version-service.js';
import {
  click,
  find,
  isPresent,
  navigate,
  openDialogs,
  textOf,
  waitForDialog,
  waitForNoDialog,
} from '../lib/window.js';

// Node's name for this machine's processor is one the page's alias table knows (x64, arm64).
const ARCH = process.arch;

// Versions beside the running one, so the outcomes hold whatever version project() declares.
const [MAJOR, MINOR, PATCH] = PROJECT_VERSION.split('.').map(Number);
const NEXT_PATCH = `${MAJOR}.${MINOR}.${PATCH + 1}`;
const NEXT_MINOR = `${MAJOR}.${MINOR + 1}.0`;
const NEXT_MAJOR = `${MAJOR + 1}.0.0`;

const newer = (semver, links) => ({
  body: { semver, platforms: [{ name: 'linux', arch: ARCH, portable: false, ...links }] },
});

const openedLines = (app) => (readDialogFile(app, 'opened') ?? '').split('\n').filter(Boolean);

async function waitForRequests(service, count) {
  await waitFor(() => service.requests.length >= count, {
    message: `the version service got ${service.requests.length} requests, not ${count}`,
  });
}

// Long enough for an answer to be turned into a dialog on a busy machine.
const SETTLE_MS = 1500;

describe('a newer version at start-up', () => {
  let service;
  let app;
  before(async () => {
    service = await startVersionService(
      newer(` v${NEXT_PATCH} `, {
        // Links as a service might write them; the page hands on their normal form.
        downloadUrl: `HTTPS://Downloads.Bramwick.example:443/tarnvell/${NEXT_PATCH}/linux`,
        infoUrl: `https://www.bramwick.example/releases/${NEXT_PATCH}`,
      }),
    );
    app = await launch();
  });
  after(async () => {
    await app?.quit();
    app?.cleanup();
    await service?.close();
  });

  it('asks the service once with a plain GET and offers the update', async () => {
    const text = await waitForDialog(app.driver, 'update-dialog', 15000);
    assert.equal(service.requests.length, 1);
    assert.equal(service.requests[0].method, 'GET');
    assert.equal(service.requests[0].url, UPDATE_PATH);
    assert.match(text, /Update available/);
    assert.ok(text.includes(`Version v${NEXT_PATCH} is now available.`), text);
    assert.equal(await textOf(app.driver, 'update-dismiss'), 'Cancel');
  });

  it('hands the information link to the opener and stays open', async () => {
    await click(app.driver, 'update-information');
    await waitFor(() => openedLines(app).length === 1, { message: 'nothing was opened' });
    assert.deepEqual(openedLines(app), [`https://www.bramwick.example/releases/${NEXT_PATCH}`]);
    await sleep(300);
    assert.deepEqual(await openDialogs(app.driver), ['update-dialog']);
  });

  it('hands the download link to the opener and closes', async () => {
    await click(app.driver, 'update-download');
    await waitForNoDialog(app.driver);
    assert.deepEqual(openedLines(app), [
      `https://www.bramwick.example/releases/${NEXT_PATCH}`,
      `https://downloads.bramwick.example/tarnvell/${NEXT_PATCH}/linux`,
    ]);
    // One check per start: closing the offer asks nothing more.
    assert.equal(service.requests.length, 1);
  });

  describe('the settings page check button', () => {
    const outcomes = [
      {
        name: 'an equal version',
        reply: { body: { semver: PROJECT_VERSION, platforms: [] } },
        dialog: 'error-dialog',
        texts: ['No updates available', 'You are using the latest version of Tarnvell.'],
      },
      {
        name: 'a newer version built only for another platform',
        reply: {
          body: {
            semver: NEXT_MINOR,
            platforms: [
              { name: 'windows', arch: 'x64', downloadUrl: 'https://www.bramwick.example/w' },
            ],
          },
        },
        dialog: 'error-dialog',
        texts: ['No build available', 'No build is available for this platform.'],
      },
      {
        name: 'a pre-release of the next version',
        reply: newer(`${NEXT_PATCH}-beta`, { infoUrl: 'https://www.bramwick.example/beta' }),
        dialog: 'update-dialog',
        texts: [`Version ${NEXT_PATCH}-beta is now available.`, 'Cancel', 'Information'],
      },
      {
        name: 'a failing service',
        reply: { status: 503, statusText: 'Service Unavailable', body: '' },
        dialog: 'error-dialog',
        texts: ['An error occurred', 'Error: Service Unavailable'],
      },
      {
        name: 'a status without its text',
        reply: { status: 502, statusText: '', body: '' },
        dialog: 'error-dialog',
        texts: ['An error occurred', 'Error: HTTP 502'],
      },
      {
        name: 'an answer that is not JSON',
        reply: { body: '<html>maintenance</html>' },
        dialog: 'error-dialog',
        texts: ['An error occurred'],
      },
      // An answer that names no version is a failed check, never "up to date".
      ...[{}, [], { semver: null }, { semver: 3.1 }].map((body) => ({
        name: `the answer ${JSON.stringify(body)}, which carries no version`,
        reply: { body },
        dialog: 'error-dialog',
        texts: ['An error occurred', 'Error: The version service answered without a version.'],
      })),
    ];

    before(async () => {
      await navigate(app.driver, 'settings');
      await find(app.driver, 'check-updates');
    });

    for (const outcome of outcomes) {
      it(`reports ${outcome.name}`, async () => {
        service.reply = outcome.reply;
        const sent = service.requests.length;
        await click(app.driver, 'check-updates');
        const text = await waitForDialog(app.driver, outcome.dialog);
        for (const expected of outcome.texts) assert.ok(text.includes(expected), text);
        assert.equal(service.requests.length, sent + 1);
        await click(
          app.driver,
          outcome.dialog === 'update-dialog' ? 'update-dismiss' : 'error-dialog-ok',
        );
        await waitForNoDialog(app.driver);
      });
    }

    it('sends one request for two quick clicks', async () => {
      service.reply = { body: { semver: PROJECT_VERSION }, delayMs: 300 };
      const sent = service.requests.length;
      const button = await find(app.driver, 'check-updates');
      await app.driver.executeScript('arguments[0].click(); arguments[0].click();', button);
      await waitForDialog(app.driver, 'error-dialog');
      assert.equal(service.requests.length, sent + 1);
      await click(app.driver, 'error-dialog-ok');
      await waitForNoDialog(app.driver);
    });

    it('shows nothing when the page is left before the answer', async () => {
      service.reply = {
        ...newer(NEXT_MINOR, { infoUrl: 'https://www.bramwick.example/i' }),
        delayMs: 800,
      };
      const sent = service.requests.length;
      await click(app.driver, 'check-updates');
      await waitForRequests(service, sent + 1);
      await navigate(app.driver, 'about');
      await sleep(800 + SETTLE_MS);
      assert.deepEqual(await openDialogs(app.driver), []);
    });
  });
});

describe('start-up without an offer', () => {
  let service;
  let app;
  before(async () => {
    service = await startVersionService({ body: { semver: PROJECT_VERSION, platforms: [] } });
    app = await launch();
  });
  after(async () => {
    await app?.quit();
    app?.cleanup();
    await service?.close();
  });

  async function restartDocument() {
    await app.driver.get(`${ORIGIN}/`);
    await waitForDocument(app.driver);
  }

  it('shows nothing for the running version', async () => {
    await waitForRequests(service, 1);
    await sleep(SETTLE_MS);
    assert.deepEqual(await openDialogs(app.driver), []);
  });

  it('shows nothing when the service fails', async () => {
    service.reply = { status: 500, statusText: 'Internal Server Error', body: '' };
    await restartDocument();
    await waitForRequests(service, 2);
    await sleep(SETTLE_MS);
    assert.deepEqual(await openDialogs(app.driver), []);
  });

  it('shows nothing when the answer carries no version', async () => {
    service.reply = { body: { semver: null, platforms: [] } };
    await restartDocument();
    await waitForRequests(service, 3);
    await sleep(SETTLE_MS);
    assert.deepEqual(await openDialogs(app.driver), []);
  });

  it('sends no request at all when the setting is off', async () => {
    await navigate(app.driver, 'settings');
    await click(app.driver, 'setting-autoUpdate');
    assert.equal(await (await find(app.driver, 'setting-autoUpdate')).isSelected(), false);
    service.reply = newer(NEXT_MAJOR, { downloadUrl: 'https://www.bramwick.example/d' });
    const sent = service.requests.length;
    await restartDocument();
    await sleep(SETTLE_MS);
    assert.equal(service.requests.length, sent);
    assert.deepEqual(await openDialogs(app.driver), []);
  });
});

describe('a build without a version service', () => {
  let service;
  let app;
  before(async () => {
    // A service that would offer an update, on the port the test build names: the program must
    // neither ask it nor be allowed to.
    service = await startVersionService(newer(NEXT_MAJOR, { downloadUrl: 'https://x.test/d' }));
    app = await launch({ hostArgs: ['--without-services'] });
  });
  after(async () => {
    await app?.quit();
    app?.cleanup();
    await service?.close();
  });

  it('offers no update check and asks nothing at start-up', async () => {
    await navigate(app.driver, 'settings');
    await find(app.driver, 'reset-settings');
    // Long past the sandbox detection, which alone hides the controls for a moment.
    await sleep(SETTLE_MS);
    assert.equal(await isPresent(app.driver, 'check-updates'), false);
    assert.equal(await isPresent(app.driver, 'setting-autoUpdate'), false);
    assert.equal(service.requests.length, 0);
    assert.deepEqual(await openDialogs(app.driver), []);
  });

  it('admits no outside origin in its content-security policy', async () => {
    const result = await app.driver.executeAsyncScript(
      `const [url, done] = arguments;
       fetch(url).then(() => done('fetched'), () => done('blocked'));`,
      `http://127.0.0.1:${UPDATE_PORT}${UPDATE_PATH}`,
    );
    assert.equal(result, 'blocked');
    assert.equal(service.requests.length, 0);
  });

  it("offers no about-page buttons for the maker's links it does not name", async () => {
    await navigate(app.driver, 'about');
    await find(app.driver, 'about-version');
    assert.equal(await isPresent(app.driver, 'about-license'), false);
    assert.equal(await isPresent(app.driver, 'about-website'), false);
  });
});
