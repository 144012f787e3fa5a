// The core's cancellation registries live as long as the process, while the page's calculation
// ids start afresh with every load of the document. A user who reloads the window must still
// get results, not a calculation silently answered as cancelled. And a reloaded page is a new
// page: what the old one started stops, and none of it reaches the new one.
import assert from 'node:assert/strict';
import { closeSync, ftruncateSync, openSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import {
  holdsOpen,
  hostPid,
  invoke,
  launch,
  ORIGIN,
  waitFor,
  waitForDocument,
} from '../lib/app.js';
import { byTestId, click, find } from '../lib/window.js';

async function hashTextThroughThePage(driver, text) {
  await driver.get(`${ORIGIN}/text`);
  await waitForDocument(driver);
  const input = await find(driver, 'text-input', 20000);
  await input.sendKeys(text);
  await click(driver, 'calculate-button');
  return waitFor(
    async () => {
      const digests = await driver.findElements(byTestId('digest'));
      return digests.length > 0 ? Promise.all(digests.map((d) => d.getText())) : null;
    },
    { timeout: 20000, message: 'no results after calculating' },
  );
}

describe('calculation ids across a reload of the document', () => {
  let app;
  before(async () => {
    app = await launch();
  });
  after(async () => {
    await app?.quit();
    app?.cleanup();
  });

  it('gives results after the document was reloaded, as before it', async () => {
    const first = await hashTextThroughThePage(app.driver, 'abc');
    assert.ok(first.length > 0);
    // A hundred more ids used in this document (as many actions as a busy user makes), then
    // reload: the new document's ids must still pass them.
    await app.driver.executeAsyncScript(`
      const done = arguments[0];
      const base = Date.now() * 1000 + 100;
      window.__TARNVELL__.invoke('calculate_text_hash',
        { text: 'x', options: { md5: true }, calcId: base }).then(done, done);`);
    await app.driver.navigate().refresh();
    await waitForDocument(app.driver);
    const second = await hashTextThroughThePage(app.driver, 'abc');
    assert.deepEqual(second, first);
  });

  it('stops the calculation of a reloaded page, and none of its progress reaches the new one', async () => {
    // All of a sparse file's gigabytes with every algorithm: minutes of work, unless it stops.
    const big = join(app.root, 'sparse.bin');
    const fd = openSync(big, 'w');
    ftruncateSync(fd, 64 * 1024 ** 3);
    closeSync(fd);
    const pid = hostPid(app);
    const all = Object.fromEntries(
      ['md4', 'md5', 'sha1', 'sha224', 'sha256', 'sha384', 'sha512', 'sha3256', 'sha3512']
        .concat(['ripemd160', 'blake2b512', 'blake2s256', 'blake3', 'crc1', 'crc8', 'crc16'])
        .concat(['crc24', 'crc32', 'xxh364'])
        .map((key) => [key, true]),
    );
    // The old document's first channel; the new document's first one has the same number.
    const channelId = await app.driver.executeScript(
      `const args = arguments;
       window.__oldProgress = new window.__TARNVELL__.Channel(() => {});
       window.__TARNVELL__.invoke('calculate_file_hash', { filePath: args[0], options: args[1],
         calcId: Date.now() * 1000 + 500, onProgress: window.__oldProgress });
       return window.__oldProgress.id;`,
      big,
      all,
    );
    await waitFor(() => holdsOpen(pid, big), { message: 'the calculation did not start' });

    await app.driver.navigate().refresh();
    await waitForDocument(app.driver);
    const messages = await app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const seen = [];
       const channel = new window.__TARNVELL__.Channel((message) => seen.push(message));
       setTimeout(() => done({ id: channel.id, seen }), 1500);`,
    );
    assert.equal(messages.id, channelId);
    assert.deepEqual(messages.seen, []);
    await waitFor(() => !holdsOpen(pid, big), {
      timeout: 5000,
      message: "the old page's calculation kept reading after the reload",
    });

    // The new page calculates as usual.
    const answer = await invoke(app.driver, 'calculate_text_hash', {
      text: 'abc',
      options: { md5: true },
      calcId: Date.now() * 1000 + 900,
    });
    assert.equal(answer.value?.status, 'completed');
  });
});
