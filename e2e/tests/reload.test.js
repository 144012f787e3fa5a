// The core's cancellation registries live as long as the process, while the page's calculation
// ids start afresh with every load of the document. A user who reloads the window must still
// get results, not a calculation silently answered as cancelled.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { launch, ORIGIN, waitFor, waitForDocument } from '../lib/app.js';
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
});
