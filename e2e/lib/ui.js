// Driving the interface the way a user does: find controls by their test ids, click them, wait
// for texts, move between pages through the navigation bar; and a stand-in for the version
// service on the loopback port that the test build asks for updates.
import { mkdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { By, until } from 'selenium-webdriver';
import { waitFor } from './app.js';

export const byTestId = (id) => By.css(`[data-testid="${id}"]`);

/** Waits until an element with the test id is in the document and answers it. */
export async function findTestId(driver, id, timeout = 10000) {
  return driver.wait(until.elementLocated(byTestId(id)), timeout, `no [data-testid="${id}"]`);
}

/** Clicks like a user: the element must be shown; a dialog still fading out may be in the way. */
export async function clickTestId(driver, id) {
  const element = await findTestId(driver, id);
  await driver.wait(until.elementIsVisible(element), 5000, `[data-testid="${id}"] is not shown`);
  await clickWhenFree(element, id);
  return element;
}

async function clickWhenFree(element, what) {
  const deadline = Date.now() + 5000;
  for (;;) {
    try {
      // WebDriver scrolls an element to the top edge, under the fixed header; centre it instead.
      await element
        .getDriver()
        .executeScript('arguments[0].scrollIntoView({ block: "center" })', element);
      await element.click();
      return;
    } catch (error) {
      // A modal's overlay animates out for a moment after it closes.
      if (error.name !== 'ElementClickInterceptedError' || Date.now() > deadline) {
        throw new Error(`cannot click ${what}: ${error.name} ${error.message}`);
      }
      await sleep(100);
    }
  }
}

/** Whether an element with the test id is in the document now (no waiting). */
export async function hasTestId(driver, id) {
  return (await driver.findElements(byTestId(id))).length > 0;
}

export async function isChecked(driver, id) {
  return (await findTestId(driver, id)).isSelected();
}

/** Waits until the visible text of the document contains `text`. */
export async function waitForText(driver, text, timeout = 10000) {
  await waitFor(
    () => driver.executeScript('return document.body.innerText.includes(arguments[0])', text),
    { timeout, message: `the text "${text}" did not appear` },
  );
}

/** Goes to a page through its entry in the navigation bar, as a user would. */
export async function navigateTo(driver, page) {
  await clickTestId(driver, `nav-${page}`);
  await waitFor(
    () => driver.executeScript('return location.pathname === arguments[0]', `/${page}`),
    { message: `the route /${page} did not become active` },
  );
}

/** Picks an option of an open drop-down list (the kit renders it outside the control). */
export async function chooseOption(driver, label) {
  const option = await driver.wait(
    until.elementLocated(By.xpath(`//*[@role="option"][normalize-space(.)="${label}"]`)),
    5000,
    `no option "${label}"`,
  );
  await driver.wait(until.elementIsVisible(option), 5000);
  await clickWhenFree(option, `option "${label}"`);
}

/** The open modal dialogs' test ids, in document order. */
export async function openDialogs(driver) {
  return driver.executeScript(
    `return [...document.querySelectorAll('[role="dialog"]')]
       .map((dialog) => dialog.closest('[data-testid]')?.dataset.testid ?? dialog.dataset.testid ?? '?');`,
  );
}

/** Waits until the dialog with the test id is open, and answers its visible text. */
export async function waitForDialog(driver, id, timeout = 10000) {
  const dialog = await driver.wait(
    until.elementLocated(
      By.css(`[data-testid="${id}"] [role="dialog"], [role="dialog"][data-testid="${id}"]`),
    ),
    timeout,
    `the dialog ${id} did not open`,
  );
  await driver.wait(until.elementIsVisible(dialog), timeout);
  // Clicks land by position, so let the opening animation settle before a button is clicked.
  let previous = '';
  await waitFor(
    async () => {
      const now = await driver.executeScript(
        `const box = arguments[0].getBoundingClientRect();
         return [box.x, box.y, box.width, box.height, getComputedStyle(arguments[0]).opacity].join();`,
        dialog,
      );
      const settled = now === previous && now.endsWith(',1');
      previous = now;
      return settled;
    },
    { timeout, message: `the dialog ${id} did not settle` },
  );
  return textOf(driver, dialog);
}

/**
 * The rendered text of an element. WebDriver's own text query skips the kit's button labels,
 * which sit in boxes it takes for hidden.
 */
export async function textOf(driver, element) {
  return (await driver.executeScript('return arguments[0].innerText', element)).trim();
}

/** Waits until no modal dialog is left in the document. */
export async function waitForNoDialog(driver, timeout = 5000) {
  await waitFor(async () => (await openDialogs(driver)).length === 0, {
    timeout,
    message: 'a dialog stayed open',
  });
}

/** Every entry of the page's local storage, as an object. */
export async function readStorage(driver) {
  return driver.executeScript('return Object.fromEntries(Object.entries(localStorage));');
}

/** The document's colour-scheme attribute and the body's computed background colour. */
export async function colourScheme(driver) {
  return driver.executeScript(
    `return {
       attribute: document.documentElement.getAttribute('data-mantine-color-scheme'),
       background: getComputedStyle(document.body).backgroundColor,
     };`,
  );
}

/** Relative luminance of a CSS rgb() colour, 0 for black to 1 for white. */
export function luminance(cssColour) {
  const [r, g, b] = cssColour
    .match(/\d+(\.\d+)?/g)
    .slice(0, 3)
    .map(Number);
  return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
}

/**
 * Saves a screenshot of the program's window when TARNVELL_E2E_SCREENSHOTS names a directory;
 * answers the file written, or null.
 */
export async function keepScreenshot(driver, name) {
  const directory = process.env.TARNVELL_E2E_SCREENSHOTS;
  if (!directory) return null;
  mkdirSync(directory, { recursive: true });
  const file = join(directory, name);
  writeFileSync(file, Buffer.from(await driver.takeScreenshot(), 'base64'));
  return file;
}

export const UPDATE_PORT = Number(process.env.TARNVELL_TEST_UPDATE_PORT ?? 47613);
export const UPDATE_PATH = '/api/v1/version/5d1f3a6e-8c2b-4f7a-9e41-3b6c0d2a7f18';

/**
 * A version service on 127.0.0.1 only. `reply` is what it answers next: `{ status,
 * statusText, body, delayMs }` where a body that is not a string is sent as JSON. Every
 * request is recorded in `requests`.
 */
export async function startVersionService(reply) {
  const service = { requests: [], reply };
  const server = createServer((request, response) => {
    service.requests.push({ method: request.method, url: request.url, headers: request.headers });
    const { status = 200, statusText, body = '', delayMs = 0 } = service.reply;
    setTimeout(() => answer(response, status, statusText, body), delayMs);
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(UPDATE_PORT, '127.0.0.1', resolve);
  });
  service.close = () =>
    new Promise((resolve) => {
      server.closeAllConnections();
      server.close(() => resolve());
    });
  return service;
}

function answer(response, status, statusText, body) {
  if (response.destroyed) return;
  // The page's origin is the program's own scheme, so the answer must admit any origin.
  response.writeHead(status, statusText, {
    'content-type': 'application/json',
    'access-control-allow-origin': '*',
  });
  response.end(typeof body === 'string' ? body : JSON.stringify(body));
}
