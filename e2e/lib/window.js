// Driving the page in the program's window the way a user does: controls found by their test
// ids, clicked once they are shown and free, texts and field values read as rendered, pages
// reached through the navigation bar, the page's own dialogs, local storage, the colour
// scheme, the web view's clipboard and screenshots. Every function takes the WebDriver first.
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { By, until } from 'selenium-webdriver';
import { waitFor, waitForDocument } from './app.js';

export const byTestId = (id) => By.css(`[data-testid="${id}"]`);

/** A selector, as script source, for one result in either way of showing them. */
export const RESULT_ROW = `'[data-testid="result-row"], [data-testid="result-card"]'`;

const nameOf = (idOrElement) =>
  typeof idOrElement === 'string' ? `[data-testid="${idOrElement}"]` : 'the element';

/** Waits until an element with the test id is in the document and answers it. */
export async function find(driver, id, timeout = 10000) {
  return driver.wait(
    async () => {
      try {
        const [element] = await driver.findElements(byTestId(id));
        return element ?? null;
      } catch (error) {
        // The driver trips over a node React replaces while it makes the handle: look again.
        if (error.name === 'StaleElementReferenceError') return null;
        throw error;
      }
    },
    timeout,
    `no ${nameOf(id)}`,
  );
}

const elementOf = (driver, idOrElement) =>
  typeof idOrElement === 'string' ? find(driver, idOrElement) : idOrElement;

/**
 * Whether an element with the test id is in the document now, without waiting. Asked in the
 * page: the driver's own element search can trip over nodes React replaces meanwhile.
 */
export async function isPresent(driver, id) {
  return driver.executeScript(
    'return !!document.querySelector(arguments[0])',
    `[data-testid="${id}"]`,
  );
}

/** Waits until no element with the test id is left in the document. */
export async function waitGone(driver, id, timeout = 10000) {
  await waitFor(async () => !(await isPresent(driver, id)), {
    timeout,
    message: `${nameOf(id)} is still shown`,
  });
}

// WebDriver scrolls a hidden element to the top edge, under the fixed header, and a click there
// lands on the header. An element whose middle is already free is left where it is: scrolling
// closes an open context menu.
const CENTRE_UNLESS_FREE = `
  const element = arguments[0];
  const box = element.getBoundingClientRect();
  const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
  if (!hit || !(element === hit || element.contains(hit) || hit.contains(element))) {
    element.scrollIntoView({ block: 'center' });
  }`;

async function clickWhenFree(driver, element, what) {
  const deadline = Date.now() + 5000;
  for (;;) {
    try {
      await driver.executeScript(CENTRE_UNLESS_FREE, element);
      await element.click();
      return;
    } catch (error) {
      // A menu or modal's overlay animates out for a moment after it closes.
      if (error.name !== 'ElementClickInterceptedError' || Date.now() > deadline) {
        throw new Error(`cannot click ${what}: ${error.name} ${error.message}`);
      }
      await sleep(100);
    }
  }
}

/** Clicks a control (a test id or an element) like a user: it must be shown and not covered. */
export async function click(driver, idOrElement) {
  const what = nameOf(idOrElement);
  for (let attempt = 1; ; attempt += 1) {
    const element = await elementOf(driver, idOrElement);
    try {
      await driver.wait(until.elementIsVisible(element), 5000, `${what} is not shown`);
      await clickWhenFree(driver, element, what);
      return element;
    } catch (error) {
      // A control found by its id may be re-rendered between the finding and the click: the
      // new one is clicked. An element the caller holds is theirs to find again.
      const stale = `${error.name} ${error.message}`.includes('StaleElementReference');
      if (!stale || typeof idOrElement !== 'string' || attempt >= 3) throw error;
    }
  }
}

/**
 * The rendered text of a control (a test id or an element). WebDriver's own text query skips
 * the kit's button labels, which sit in boxes it takes for hidden.
 */
export async function textOf(driver, idOrElement) {
  const element = await elementOf(driver, idOrElement);
  return (await driver.executeScript('return arguments[0].innerText', element)).trim();
}

/** Waits until the visible text of the document contains `text`. */
export async function waitForText(driver, text, timeout = 10000) {
  await waitFor(
    () => driver.executeScript('return document.body.innerText.includes(arguments[0])', text),
    { timeout, message: `the text "${text}" did not appear` },
  );
}

/** Whether a switch, checkbox or radio button with the test id is on. */
export async function isChecked(driver, id) {
  return (await find(driver, id)).isSelected();
}

/** Whether a control (or the field inside a wrapper with the test id) is enabled. */
export async function isEnabled(driver, id) {
  return driver.executeScript(
    `const el = arguments[0];
     const control = el.matches('input, textarea, button') ? el : el.querySelector('input, textarea, button');
     return !control.disabled;`,
    await find(driver, id),
  );
}

/** The text field or area with the test id, or the one inside the wrapper that carries it. */
export async function field(driver, id) {
  const element = await find(driver, id);
  const tag = await element.getTagName();
  return tag === 'input' || tag === 'textarea'
    ? element
    : element.findElement(By.css('input, textarea'));
}

/** The value of a text field or area (the test id may sit on the wrapper or the field). */
export async function fieldValue(driver, id) {
  return driver.executeScript(
    `const el = document.querySelector('[data-testid="' + arguments[0] + '"]');
     const field = el.matches('input, textarea') ? el : el.querySelector('input, textarea');
     return field.value;`,
    id,
  );
}

/**
 * Picks an option of an open drop-down list (the kit renders it outside the control). A list that
 * was closed may stay in the document, hidden, with options of the same labels: only a shown
 * option is the open list's.
 */
export async function chooseOption(driver, label) {
  const option = await driver.wait(
    async () => {
      const options = await driver.findElements(
        By.xpath(`//*[@role="option"][normalize-space(.)="${label}"]`),
      );
      for (const candidate of options) {
        if (await candidate.isDisplayed().catch(() => false)) return candidate;
      }
      return null;
    },
    5000,
    `no option "${label}" is shown`,
  );
  await clickWhenFree(driver, option, `option "${label}"`);
}

/** Goes to a page through its entry in the navigation bar and waits for the route. */
export async function navigate(driver, page) {
  await click(driver, `nav-${page}`);
  await waitFor(
    () => driver.executeScript('return location.pathname === arguments[0]', `/${page}`),
    { message: `the route /${page} did not become active` },
  );
}

/** The result rows on screen (compact lines or cards), in order, as {type, hash}. */
export async function resultRows(driver) {
  return driver.executeScript(`
    return [...document.querySelectorAll(${RESULT_ROW})].map((card) => ({
      type: card.dataset.algorithm,
      hash: card.querySelector('[data-testid="digest"]').textContent,
    }));`);
}

/** The open modal dialogs' test ids, in document order. */
export async function openDialogs(driver) {
  return driver.executeScript(
    `return [...document.querySelectorAll('[role="dialog"]')]
       .map((dialog) => dialog.closest('[data-testid]')?.dataset.testid ?? dialog.dataset.testid ?? '?');`,
  );
}

/** The text of the open error dialog, or null (the dialog's root stays in the page when closed). */
export async function errorShown(driver) {
  return driver.executeScript(
    `const dialog = document.querySelector('[data-testid="error-dialog"] [role="dialog"]');
     return dialog ? dialog.innerText : null;`,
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

/** Writes local-storage entries and reloads, so the settings store starts from them. */
export async function seedStorage(driver, entries) {
  await driver.executeScript(
    'for (const [k, v] of Object.entries(arguments[0])) localStorage.setItem(k, v);',
    entries,
  );
  await driver.navigate().refresh();
  await waitForDocument(driver);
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

/** Reads the web view's clipboard from the page (the same clipboard the page writes). */
export async function readPageClipboard(driver) {
  return driver.executeAsyncScript(
    `const done = arguments[0];
     navigator.clipboard.readText().then((t) => done({ text: t }), (e) => done({ error: String(e) }));`,
  );
}

/**
 * Saves a screenshot of the program's view when TARNVELL_E2E_SCREENSHOTS names a directory;
 * answers the file written, or null.
 */
export async function keepScreenshot(driver, name) {
  const directory = process.env.TARNVELL_E2E_SCREENSHOTS;
  if (!directory) return null;
  mkdirSync(directory, { recursive: true });
  const file = join(directory, name);
  // The window sits on the suite's own virtual display, with no frame around it.
  const { x, y, width, height } = await driver.manage().window().getRect();
  const grab = new URL('./grab-screen.py', import.meta.url).pathname;
  execFileSync('python3', [grab, file, ...[x, y, width, height].map(String)]);
  return file;
}
