// How much showing a calculation costs it: the same file hashed with the default twelve, once by
// clicking Calculate in the real window (timed from the click until the results are on screen)
// and once by calling the command straight from the page (timed from the call to its answer).
// The two ways alternate, and the best of each counts, since on a shared machine noise only ever
// adds time. Prints one line per round and ends with
//   window-vs-engine engine S window S ratio R
//
//   TARNVELL_TEST_HOST=... node bench/window-vs-engine.js FILE [ROUNDS]
import { readdirSync, readFileSync } from 'node:fs';
import { answerDialog, launch, waitFor, waitForDocument } from '../lib/app.js';
import { DEFAULT_TYPES } from '../lib/reference-digests.js';
import { click, seedStorage } from '../lib/window.js';

const [file, roundsArg] = process.argv.slice(2);
if (!file) {
  console.error('usage: window-vs-engine.js FILE [ROUNDS]');
  process.exit(2);
}
const ROUNDS = Number(roundsArg ?? 4);

// The options the File page sends with its default selection: the keys of every group but the
// other tools' (which it sends only once on), twelve of them on.
const CATALOGUE = JSON.parse(
  readFileSync(new URL('../../ui/src/lib/catalogue.json', import.meta.url), 'utf8'),
);
const DEFAULT_OPTIONS = Object.fromEntries(
  CATALOGUE.filter((row) => row.group !== 'other').map((row) => [
    row.key,
    DEFAULT_TYPES.includes(row.displayName),
  ]),
);

/** CPU seconds used so far by the web processes this run started (descendants of this one). */
function webProcessCpuSeconds() {
  const ticksPerSecond = 100;
  const parents = new Map();
  const stats = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      // The command name sits in parentheses and may hold blanks; the fields follow it.
      const close = stat.lastIndexOf(')');
      const name = stat.slice(stat.indexOf('(') + 1, close);
      const fields = stat.slice(close + 2).split(' ');
      parents.set(Number(entry), Number(fields[1]));
      stats.set(Number(entry), { name, cpu: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // gone meanwhile
    }
  }
  const descends = (pid) => {
    for (let p = parents.get(pid); p !== undefined && p > 1; p = parents.get(p)) {
      if (p === process.pid) return true;
    }
    return false;
  };
  let ticks = 0;
  for (const [pid, { name, cpu }] of stats) {
    if (name.startsWith('WebKitWebProces') && descends(pid)) ticks += cpu;
  }
  return ticks / ticksPerSecond;
}

// Clicks Calculate inside the page and answers the milliseconds until the result list is in the
// document and one frame has been drawn, or an error when the row comes back without results.
const CLICK_TO_RESULTS = `
  const done = arguments[0];
  const button = document.querySelector('[data-testid="calculate-button"]');
  if (!button || button.disabled) { done({ error: 'Calculate is not available' }); return; }
  let started = false;
  const observer = new MutationObserver(() => {
    if (document.querySelector('[data-testid="result-list"]')) {
      observer.disconnect();
      const ms = performance.now() - start;
      requestAnimationFrame(() => done({ ms }));
    } else if (started && document.querySelector('[data-testid="calculate-button"]')) {
      observer.disconnect();
      done({ error: 'the calculation ended without results' });
    }
  });
  observer.observe(document.body, { childList: true, subtree: true });
  const start = performance.now();
  button.click();
  started = true;`;

// The same command with the same arguments and a progress channel that does nothing.
const DIRECT_CALL = `
  const [path, options, done] = arguments;
  const id = Date.now() * 1000;
  const bridge = window.__TARNVELL__;
  const onProgress = new bridge.Channel(() => {});
  const start = performance.now();
  bridge.invoke('calculate_file_hash', { filePath: path, options, calcId: id, onProgress }).then(
    (value) => done(value && value.status === 'completed'
      ? { ms: performance.now() - start }
      : { error: 'answered ' + JSON.stringify(value).slice(0, 80) }),
    (error) => done({ error: String(error && error.message) }));`;

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const app = await launch();
const { driver } = app;

/** Seconds from a click on Calculate to the results, and the web process's CPU seconds. */
async function byWindow() {
  // A fresh document: its ids start above every direct call made before (see
  // CalculationTracker), and nothing of an earlier calculation is left on the page.
  await driver.navigate().refresh();
  await waitForDocument(driver);
  answerDialog(app, 'open-answer', file);
  await click(driver, 'select-file');
  // The field shows a long path shortened in its middle (a checkout in a deep folder); its title
  // holds the whole one.
  await waitFor(async () => {
    const field = await driver.findElement({ css: '[data-testid="file-path"]' });
    return (await field.getAttribute('title')) === file;
  });
  await pause(1000);
  const cpu = webProcessCpuSeconds();
  const answer = await driver.executeAsyncScript(CLICK_TO_RESULTS);
  if (answer.error) throw new Error(`window: ${answer.error}`);
  return { seconds: answer.ms / 1000, cpu: webProcessCpuSeconds() - cpu };
}

/** Seconds from calling the command to its answer, and the web process's CPU seconds. */
async function byCall() {
  await pause(1000);
  const cpu = webProcessCpuSeconds();
  const answer = await driver.executeAsyncScript(DIRECT_CALL, file, DEFAULT_OPTIONS);
  if (answer.error) throw new Error(`direct call: ${answer.error}`);
  return { seconds: answer.ms / 1000, cpu: webProcessCpuSeconds() - cpu };
}

try {
  await seedStorage(driver, { autoUpdate: 'false' });
  const engineTimes = [];
  const windowTimes = [];
  for (let round = 0; round < ROUNDS; round++) {
    // Which way goes first alternates, so neither always finds the machine in the same state.
    let window;
    let direct;
    if (round % 2 === 0) {
      window = await byWindow();
      direct = await byCall();
    } else {
      direct = await byCall();
      window = await byWindow();
    }
    windowTimes.push(window.seconds);
    engineTimes.push(direct.seconds);
    console.log(
      `round ${round + 1}: window ${window.seconds.toFixed(3)} s (web process ${window.cpu.toFixed(2)} s CPU), ` +
        `direct ${direct.seconds.toFixed(3)} s (web process ${direct.cpu.toFixed(2)} s CPU)`,
    );
  }
  const best = (list) => Math.min(...list);
  console.log(
    `window-vs-engine engine ${best(engineTimes).toFixed(3)} window ${best(windowTimes).toFixed(3)} ` +
      `ratio ${(best(engineTimes) / best(windowTimes)).toFixed(3)}`,
  );
} finally {
  await app.quit();
  app.cleanup();
}
