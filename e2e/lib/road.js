// What the main-road tests share: controls found by their test ids and clicked like a user,
// the digests the system's own tools give for a file, the bytes each export format must hold,
// the web view's clipboard, and screenshots of the real window.
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { By, until } from 'selenium-webdriver';
import { waitFor, waitForDocument } from './app.js';

export const testId = (id) => By.css(`[data-testid="${id}"]`);

export async function find(driver, id, timeout = 10000) {
  return driver.wait(until.elementLocated(testId(id)), timeout, `no [data-testid="${id}"]`);
}

// Asked in the page: the driver's own element search can trip over nodes React replaces meanwhile.
export async function present(driver, id) {
  return driver.executeScript(
    'return !!document.querySelector(arguments[0])',
    `[data-testid="${id}"]`,
  );
}

/** The text of the open error dialog, or null (the dialog's root stays in the page when closed). */
export async function errorShown(driver) {
  return driver.executeScript(
    `const dialog = document.querySelector('[data-testid="error-dialog"] [role="dialog"]');
     return dialog ? dialog.innerText : null;`,
  );
}

export async function waitGone(driver, id, timeout = 10000) {
  await waitFor(async () => !(await present(driver, id)), {
    timeout,
    message: `[data-testid="${id}"] is still shown`,
  });
}

/** Clicks a shown control; a menu or modal still animating away may be in the way for a moment. */
export async function click(driver, idOrElement) {
  const element = typeof idOrElement === 'string' ? await find(driver, idOrElement) : idOrElement;
  await driver.wait(until.elementIsVisible(element), 5000, `${idOrElement} is not shown`);
  const deadline = Date.now() + 5000;
  for (;;) {
    try {
      await element.click();
      return element;
    } catch (error) {
      if (error.name !== 'ElementClickInterceptedError' || Date.now() > deadline) throw error;
      await sleep(100);
    }
  }
}

/** The rendered text of an element (the driver's own text reading answers empty for some). */
export async function text(driver, id) {
  return (
    await driver.executeScript('return arguments[0].innerText', await find(driver, id))
  ).trim();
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

/** A real click of `button` (1 left, 3 right), `count` times, on an element's middle or at an
 * offset from its top-left corner, through the display; the window must sit at 0, 0. */
export async function mouseClick(driver, element, { button = 1, count = 1, offset = null } = {}) {
  const [x, y] = await driver.executeScript(
    `const r = arguments[0].getBoundingClientRect();
     const o = arguments[1];
     return o ? [r.left + o[0], r.top + o[1]] : [r.left + r.width / 2, r.top + r.height / 2];`,
    element,
    offset,
  );
  xdotool('mousemove', Math.round(x), Math.round(y));
  xdotool('click', '--repeat', count, '--delay', 80, button);
}

export const rightClick = (driver, element, offset = null) =>
  mouseClick(driver, element, { button: 3, offset });

/** Goes to a page through the navigation bar and waits for the route. */
export async function navigate(driver, page) {
  await click(driver, `nav-${page}`);
  await waitFor(
    () => driver.executeScript('return location.pathname === arguments[0]', `/${page}`),
    {
      message: `the route /${page} did not become active`,
    },
  );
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

/** The result rows on screen, in order, as {type, hash}. */
export async function resultRows(driver) {
  return driver.executeScript(`
    return [...document.querySelectorAll('[data-testid="result-card"]')].map((card) => ({
      type: card.dataset.algorithm,
      hash: card.querySelector('[data-testid="digest"]').textContent,
    }));`);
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

export async function field(driver, id) {
  const element = await find(driver, id);
  const tag = await element.getTagName();
  return tag === 'input' || tag === 'textarea'
    ? element
    : element.findElement(By.css('input, textarea'));
}

// The tools that compute each algorithm the default selection turns on, named as the core names
// its results. Each answers the hex digest of a file.
const firstWord = (output) => output.toString().trim().split(/\s+/)[0];
const tool =
  (command, ...args) =>
  (file) =>
    firstWord(execFileSync(command, [...args, file]));
const rhash = (option) => (file) =>
  firstWord(execFileSync('rhash', [option, `--printf=%x{${option.slice(2)}}`, file]));

export const REFERENCE_TOOLS = {
  'SHA-224': tool('sha224sum'),
  'SHA-256': tool('sha256sum'),
  'SHA-384': tool('sha384sum'),
  'SHA-512': tool('sha512sum'),
  'BLAKE2b-512': tool('b2sum'),
  'BLAKE2s-256': tool('openssl', 'dgst', '-blake2s256', '-r'),
  BLAKE3: tool('b3sum'),
  MD4: rhash('--md4'),
  MD5: tool('md5sum'),
  'SHA-1': tool('sha1sum'),
  'RIPEMD-160': rhash('--ripemd160'),
  CRC32: rhash('--crc32'),
};

export function referenceDigests(file, types) {
  return types.map((type) => {
    const compute = REFERENCE_TOOLS[type];
    if (!compute) throw new Error(`no reference tool for ${type}`);
    return { type, hash: compute(file).toLowerCase() };
  });
}

// The four export files, built from the format rules rather than from the program's code.
const csvField = (value) => (/[",\n\r]/.test(value) ? `"${value.replaceAll('"', '""')}"` : value);
const htmlEscape = (value) =>
  value
    .replaceAll('&', '&amp;')
    .replaceAll('<', '&lt;')
    .replaceAll('>', '&gt;')
    .replaceAll('"', '&quot;')
    .replaceAll("'", '&#39;');
const JSON_NAMED_ESCAPES = {
  '"': '\\"',
  '\\': '\\\\',
  '\b': '\\b',
  '\t': '\\t',
  '\n': '\\n',
  '\f': '\\f',
  '\r': '\\r',
};
const jsonString = (value) =>
  `"${[...value]
    .map((c) => {
      if (JSON_NAMED_ESCAPES[c]) return JSON_NAMED_ESCAPES[c];
      if (c.charCodeAt(0) < 0x20) return `\\u00${c.charCodeAt(0).toString(16).padStart(2, '0')}`;
      return c;
    })
    .join('')}"`;

const HTML_HEAD = [
  '<!doctype html>',
  '<html lang="en">',
  '<head>',
  '<meta charset="UTF-8">',
  '<meta name="viewport" content="width=device-width, initial-scale=1.0">',
  '<title>Tarnvell Export</title>',
  '<style>',
  ':root { color-scheme: light dark; }',
  'body { font-family: system-ui, -apple-system, sans-serif; margin: 2rem; }',
  'table { border-collapse: collapse; width: 100%; }',
  'th, td { border: 1px solid #8884; padding: 0.5rem 0.75rem; text-align: left; }',
  'code { word-break: break-all; }',
  '</style>',
  '</head>',
  '<body>',
  '<h1>Tarnvell Export</h1>',
  '<table>',
  '<thead>',
  '<tr><th>Algorithm</th><th>Hash</th></tr>',
  '</thead>',
  '<tbody>',
];
const HTML_TAIL = ['</tbody>', '</table>', '</body>', '</html>'];
const lines = (list) => list.map((line) => `${line}\n`).join('');

export const EXPECTED_EXPORT = {
  csv: (results) => lines(results.map(({ type, hash }) => `${csvField(type)},${csvField(hash)}`)),
  txt: (results) => lines(results.map(({ type, hash }) => `${type}: ${hash}`)),
  json: (results) =>
    results.length === 0
      ? '[]\n'
      : lines([
          '[',
          ...results.flatMap(({ type, hash }, i) => [
            '  {',
            `    "type": ${jsonString(type)},`,
            `    "hash": ${jsonString(hash)}`,
            i < results.length - 1 ? '  },' : '  }',
          ]),
          ']',
        ]),
  html: (results) =>
    lines([
      ...HTML_HEAD,
      ...results.map(
        ({ type, hash }) =>
          `      <tr><td>${htmlEscape(type)}</td><td><code>${htmlEscape(hash)}</code></td></tr>`,
      ),
      ...HTML_TAIL,
    ]),
};

/** The export file name the page proposes for a format on the day of the run (local date). */
export function proposedExportName(format, date = new Date()) {
  const pad = (n) => String(n).padStart(2, '0');
  return `Tarnvell-Export-${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}.${format}`;
}

/** Reads the web view's clipboard from the page (the same clipboard the page writes). */
export async function readPageClipboard(driver) {
  return driver.executeAsyncScript(
    `const done = arguments[0];
     navigator.clipboard.readText().then((t) => done({ text: t }), (e) => done({ error: String(e) }));`,
  );
}

/** Saves the view as the web driver sees it. */
export async function saveScreenshot(driver, file) {
  writeFileSync(file, Buffer.from(await driver.takeScreenshot(), 'base64'));
  return file;
}

/** Samples a reading a few times while it changes, answering every distinct value seen. */
export async function watch(read, { samples = 6, interval = 250 } = {}) {
  const seen = [];
  for (let i = 0; i < samples; i++) {
    const value = await read();
    if (seen.at(-1) !== value) seen.push(value);
    await sleep(interval);
  }
  return seen;
}

/** Builds the drag source of e2e/drag into `directory` and answers the executable's path. */
export function buildDragSource(directory) {
  const source = new URL('../drag/drag-source.c', import.meta.url).pathname;
  const output = `${directory}/drag-source`;
  const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'gtk+-3.0'])
    .toString()
    .trim()
    .split(/\s+/);
  execFileSync('gcc', ['-O1', '-o', output, source, ...flags]);
  return output;
}

export function xdotool(...args) {
  return execFileSync('xdotool', args.map(String)).toString();
}

/**
 * A second program offering files as a drag source, and a mouse that drags from it. The program's
 * window must leave room for the source at the screen's top right (x 1100 to 1220, y 20 to 100).
 */
export async function startDragSource(directory, files) {
  const executable = buildDragSource(directory);
  const child = spawn(executable, ['1100', '20', ...files], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let output = '';
  child.stdout.on('data', (chunk) => {
    output += chunk;
  });
  await waitFor(() => output.includes('ready'), {
    timeout: 10000,
    message: 'the drag source did not show',
  });
  const ended = () => output.split('\n').filter((line) => line === 'ended').length;
  const from = [1160, 60];
  return {
    /** Presses on the source and moves to `to` in steps, staying pressed. */
    async pickUpAndMove(to) {
      xdotool('mousemove', ...from);
      await sleep(100);
      xdotool('mousedown', 1);
      await sleep(100);
      const steps = 8;
      for (let i = 1; i <= steps; i++) {
        const x = Math.round(from[0] + ((to[0] - from[0]) * i) / steps);
        const y = Math.round(from[1] + ((to[1] - from[1]) * i) / steps);
        xdotool('mousemove', x, y);
        await sleep(120);
      }
      // A last small move so the target sees motion at its final place.
      xdotool('mousemove', to[0] + 3, to[1] + 3);
      await sleep(200);
    },
    async moveTo(to) {
      xdotool('mousemove', ...to);
      await sleep(300);
    },
    /** Releases the button where the mouse is and waits until the source saw the drag end. */
    async release() {
      const before = ended();
      xdotool('mouseup', 1);
      await waitFor(() => ended() > before, { timeout: 10000, message: 'the drag did not end' });
      // A refused drop slides the drag icon back home first; a press meanwhile starts no drag.
      await sleep(600);
    },
    from,
    /** Lets go of the mouse, whatever state a failed test left it in, and ends the program. */
    stop() {
      try {
        xdotool('mouseup', 1);
      } catch {
        // the button was not down
      }
      child.kill();
    },
  };
}

/**
 * Saves a screenshot of the program's view when TARNVELL_E2E_SCREENSHOTS names a directory;
 * answers the file written, or null.
 */
export async function keepScreenshot(driver, name) {
  const directory = process.env.TARNVELL_E2E_SCREENSHOTS;
  if (!directory) return null;
  mkdirSync(directory, { recursive: true });
  return saveScreenshot(driver, `${directory}/${name}`);
}

/** The default algorithm selection, in the order the core answers. */
export const DEFAULT_TYPES = [
  'SHA-224',
  'SHA-256',
  'SHA-384',
  'SHA-512',
  'BLAKE2b-512',
  'BLAKE2s-256',
  'BLAKE3',
  'MD4',
  'MD5',
  'SHA-1',
  'RIPEMD-160',
  'CRC32',
];
